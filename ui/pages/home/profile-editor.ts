// The profile dialog's state: what it shows of the signed-in user, and the
// name change with its save rules.
import { computed, ref } from 'vue';
import { updateRealName } from '../../core/auth-api';
import { toast } from '../../core/feedback';
import { useUserStore } from '../../core/user-store';

export const REAL_NAME_MAX_LENGTH = 20;

/** First character, whole even when it lies outside the basic plane. */
const firstChar = (text: string) => Array.from(text)[0] ?? '';

export function createProfileEditor(close: () => void) {
  const user = useUserStore();
  const name = ref('');
  const saving = ref(false);
  // Each opening is its own session: a save still running from an earlier
  // one finishes its work but no longer closes or unlocks the dialog.
  let session = 0;

  const realName = computed(() => user.userInfo?.realName ?? '');
  const phone = computed(() => user.userInfo?.phone ?? '');
  const trimmedName = computed(() => name.value.trim());
  const canSave = computed(() => trimmedName.value !== '' && trimmedName.value !== realName.value && !saving.value);
  const shown = computed(() => ({
    avatar: firstChar(realName.value || phone.value) || '用',
    nameLine: realName.value || '未设置姓名',
    phone: phone.value || '—',
    role: user.restaurant?.staffRoleName || '—',
    store: user.restaurant?.name || '—',
  }));

  /** A fresh form for each opening. */
  function reset(): void {
    session++;
    name.value = realName.value;
    saving.value = false;
  }

  async function save(): Promise<void> {
    if (!canSave.value) return;
    const mine = session;
    const next = trimmedName.value;
    saving.value = true;
    try {
      await updateRealName(next);
      user.setRealName(next);
      toast.success('姓名已更新');
      if (mine === session) close();
    } catch {
      // the client has shown why; the dialog stays open with the input
    } finally {
      if (mine === session) saving.value = false;
    }
  }

  return { name, saving, canSave, shown, reset, save };
}
