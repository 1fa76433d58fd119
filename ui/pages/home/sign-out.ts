// Signing out from the header's menu: asked first, then done at once.
import { logout as signOutCall } from '../../core/auth-api';
import { dialog, toast } from '../../core/feedback';
import type { WindowLayouts } from '../../core/layout-switch';
import { LOGIN_PATH } from '../../core/route-paths';
import { useUserStore } from '../../core/user-store';

export function createSignOut(switchLayout: WindowLayouts['switchLayout']) {
  const user = useUserStore();

  /** Never waits for the service: a slow or failed sign-out call keeps nobody in. */
  async function signOut(): Promise<void> {
    const token = user.token;
    if (token) void signOutCall(token).catch(() => {});
    user.logout();
    await switchLayout('login', LOGIN_PATH);
    toast.success('已退出登录');
  }

  function confirmSignOut(): void {
    dialog.warning({
      title: '退出登录',
      content: '确定要退出当前账号吗？',
      confirmText: '确定退出',
      dismissText: '取消',
      onConfirm: () => {
        void signOut();
      },
    });
  }

  return { confirmSignOut };
}
