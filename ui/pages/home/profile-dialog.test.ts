import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextTick } from 'vue';
import { toast } from '../../core/feedback';
import type { Restaurant, UserInfo } from '../../core/types';
import { useUserStore } from '../../core/user-store';
import { createRealNameSave } from './real-name-save';
import { HOLD, installFakeDeskService, type FakeDeskService } from '../../testing/fake-desk-service';
import ProfileModal from '../../components/ProfileModal.vue';

vi.mock('../../core/feedback', () => ({
  toast: { error: vi.fn(), warning: vi.fn(), success: vi.fn(), info: vi.fn() },
  dialog: { warning: vi.fn(), success: vi.fn() },
}));

const RENAME = 'PUT /desktop/auth/me/real-name';
const STORE: Restaurant = { id: 12, name: '滨江店', staffRoleName: '店长' };

let service: FakeDeskService;

enableAutoUnmount(afterEach);
beforeEach(() => {
  vi.clearAllMocks();
  setActivePinia(createPinia());
  service = installFakeDeskService({ [RENAME]: () => ({ user: {} }) });
});
afterEach(() => {
  service.restore();
  document.body.innerHTML = '';
});

function signIn(user: UserInfo | null, restaurant: Restaurant | null = STORE) {
  const store = useUserStore();
  store.userInfo = user;
  store.restaurant = restaurant;
  return store;
}

async function openDialog() {
  const user = useUserStore();
  const props = { show: false, user: user.userInfo, restaurant: user.restaurant, saveName: createRealNameSave() };
  const dialog = mount(ProfileModal, { props, attachTo: document.body });
  await dialog.setProps({ show: true });
  await flushPromises();
  return dialog;
}
type Dialog = Awaited<ReturnType<typeof openDialog>>;

const q = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector)!;
const input = () => q<HTMLInputElement>('.profile-modal input');
const saveButton = () => q<HTMLButtonElement>('.pm-btn.primary');
const cancelButton = () => q<HTMLButtonElement>('.pm-btn.ghost');

async function type(text: string): Promise<void> {
  input().value = text;
  input().dispatchEvent(new Event('input', { bubbles: true }));
  await nextTick();
}

/** A key pressed in the name input. */
async function press(key: string, options: KeyboardEventInit = {}): Promise<void> {
  input().dispatchEvent(new KeyboardEvent('keydown', { key, code: key, bubbles: true, ...options }));
  await flushPromises();
}

const closes = (dialog: Dialog) => (dialog.emitted('update:show') ?? []).filter(([show]) => show === false).length;

describe('ProfileModal', () => {
  it.each<[string, UserInfo | null, Restaurant | null, string[]]>([
    ['a named user', { realName: '林晓', phone: '13800000001' }, STORE, ['林', '林晓', '13800000001', '13800000001', '店长', '滨江店']],
    ['no name yet', { realName: '', phone: '13800000002' }, STORE, ['1', '未设置姓名', '13800000002', '13800000002', '店长', '滨江店']],
    ['nothing known', null, null, ['用', '未设置姓名', '—', '—', '—', '—']],
  ])('shows %s', async (_name, user, store, expected) => {
    signIn(user, store);
    await openDialog();
    const texts = ['.pm-avatar', '.pm-name', '.pm-sub'].map((s) => q(s).textContent!.trim());
    const rows = [...document.querySelectorAll('.pm-row b')].map((b) => b.textContent!.trim());
    expect([...texts, ...rows]).toEqual(expected);
    expect(q('.pm-title').textContent).toBe('个人资料');
  });

  // Where the focus starts is checked in the browser: the focus trap of the
  // widget set does not see the input as inside the dialog under happy-dom.
  it('starts with the current name in the input', async () => {
    signIn({ realName: '林晓', phone: '13800000001' });
    await openDialog();
    expect(input().value).toBe('林晓');
    expect(input().placeholder).toBe('请输入姓名');
    expect(input().maxLength).toBe(20);
  });

  it.each([
    ['blanks only', '   ', true],
    ['the current name', '林晓', true],
    ['the current name with blanks around it', ' 林晓 ', true],
    ['a new name', '林小晓', false],
  ])('the save button with %s: disabled %s', async (_name, text, disabled) => {
    signIn({ realName: '林晓' });
    await openDialog();
    await type(text);
    expect(saveButton().disabled).toBe(disabled);
  });

  it.each([
    ['the save button', () => saveButton().click()],
    ['Enter in the input', () => press('Enter')],
  ])('%s sends the trimmed name, stores it, says so and closes', async (_name, save) => {
    const user = signIn({ realName: '林晓', phone: '13800000001' });
    const dialog = await openDialog();
    await type('  林小晓 ');
    await save();
    await flushPromises();
    expect(service.callsTo(RENAME).map((c) => c.body)).toEqual([{ realName: '林小晓' }]);
    expect(user.userInfo).toEqual({ realName: '林小晓', phone: '13800000001' });
    expect(toast.success).toHaveBeenCalledWith('姓名已更新');
    expect(closes(dialog)).toBe(1);
  });

  it.each([
    ['Enter while a word is being composed', () => press('Enter', { isComposing: true })],
    ['Enter with nothing changed', async () => {
      await type('林晓');
      await press('Enter');
    }],
  ])('%s saves nothing', async (_name, act) => {
    signIn({ realName: '林晓' });
    await openDialog();
    await type('林小晓');
    await act();
    expect(service.calls).toEqual([]);
  });

  it('a failed save keeps the dialog open with the input and the old name', async () => {
    service.routes[RENAME] = (call) => call.fail(500);
    const user = signIn({ realName: '林晓' });
    const dialog = await openDialog();
    await type('林小晓');
    saveButton().click();
    await flushPromises();
    expect(closes(dialog)).toBe(0);
    expect(input().value).toBe('林小晓');
    expect(user.userInfo?.realName).toBe('林晓');
    expect(saveButton().disabled).toBe(false);
    expect(toast.success).not.toHaveBeenCalled();
  });

  describe('while saving', () => {
    let dialog: Dialog;

    beforeEach(async () => {
      service.routes[RENAME] = () => HOLD;
      signIn({ realName: '林晓' });
      dialog = await openDialog();
      await type('林小晓');
      saveButton().click();
      await flushPromises();
    });

    it('locks the form and ignores the close button, "取消" and a second save', async () => {
      expect([saveButton().textContent!.trim(), saveButton().disabled, cancelButton().disabled, input().disabled]).toEqual([
        '保存中…',
        true,
        true,
        true,
      ]);
      q<HTMLButtonElement>('.profile-modal .dialog-close').click();
      cancelButton().click();
      saveButton().click();
      await flushPromises();
      expect(closes(dialog)).toBe(0);
      expect(service.callsTo(RENAME)).toHaveLength(1);
    });

    it('Esc closes at once; the save still finishes', async () => {
      await press('Escape');
      expect(closes(dialog)).toBe(1);
      await dialog.setProps({ show: false });
      service.callsTo(RENAME)[0]!.respond({ user: {} });
      await flushPromises();
      expect(useUserStore().userInfo?.realName).toBe('林小晓');
      expect(toast.success).toHaveBeenCalledWith('姓名已更新');
    });

    it('opened again, the dialog starts afresh and a late answer of the earlier save leaves it open', async () => {
      await dialog.setProps({ show: false });
      await dialog.setProps({ show: true });
      await flushPromises();
      expect([input().value, input().disabled, cancelButton().disabled]).toEqual(['林晓', false, false]);

      service.callsTo(RENAME)[0]!.respond({ user: {} });
      await flushPromises();
      expect(closes(dialog)).toBe(0);
      expect(input().value).toBe('林晓');
    });
  });

  it.each([
    ['the close button', () => q<HTMLButtonElement>('.profile-modal .dialog-close').click()],
    ['"取消"', () => cancelButton().click()],
    ['Esc', () => press('Escape')],
  ])('%s closes without saving', async (_name, close) => {
    signIn({ realName: '林晓' });
    const dialog = await openDialog();
    await type('林小晓');
    await close();
    await flushPromises();
    expect(closes(dialog)).toBe(1);
    expect(service.calls).toEqual([]);
  });
});
