// Saving the signed-in user's name from the profile dialog: the service first,
// then the session, so that the header follows at once.
import { updateRealName } from '../../core/auth-api';
import { toast } from '../../core/feedback';
import { useUserStore } from '../../core/user-store';

/** True once saved; false when the call failed (the client has shown why). */
export type RealNameSave = (realName: string) => Promise<boolean>;

export function createRealNameSave(): RealNameSave {
  const user = useUserStore();
  return async (realName) => {
    try {
      await updateRealName(realName);
    } catch {
      return false;
    }
    user.setRealName(realName);
    toast.success('姓名已更新');
    return true;
  };
}
