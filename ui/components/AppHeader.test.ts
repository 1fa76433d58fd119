import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Restaurant } from '../core/types';
import { WINDOW_RESIZED_EVENT } from '../core/window';
import { installFakeHost, type FakeHost } from '../testing/fake-host';
import AppHeader from './AppHeader.vue';

const STORES: Restaurant[] = [
  { id: 3, name: '滨江店', staffRoleName: '店长' },
  { id: '7', name: '湖畔店', staffRoleName: '前台' },
];

let host: FakeHost | undefined;

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  host?.remove();
  host = undefined;
  document.body.innerHTML = '';
});

const mountHeader = (props: Record<string, unknown> = {}) => mount(AppHeader, { props, attachTo: document.body });
type Header = ReturnType<typeof mountHeader>;

/** Opens a header menu and returns its entries as "label" or "label (disabled)". */
async function openMenu(header: Header, trigger: string): Promise<HTMLElement[]> {
  await header.find(trigger).trigger('click');
  await flushPromises();
  return [...document.querySelectorAll<HTMLElement>('.n-dropdown-option-body')];
}
const entryText = (entry: HTMLElement) =>
  `${entry.textContent!.trim()}${entry.classList.contains('n-dropdown-option-body--disabled') ? ' (disabled)' : ''}`;

describe('AppHeader', () => {
  it('shows the defaults without inputs', () => {
    const header = mountHeader();
    expect(header.find('.store-name').text()).toBe('未选择门店');
    expect(header.find('.store-sub').text()).toBe('店员');
    expect([header.find('.user-avatar').text(), header.find('.user-name').text(), header.find('.user-role').text()]).toEqual(['用', '用户', '店员']);
  });

  it('drags the window by the header, never by the store block or the right block', () => {
    const header = mountHeader({ stores: STORES, storeId: 3 });
    expect(header.find('.app-header').attributes('data-drag-region')).toBe('deep');
    expect(header.find('.store').attributes('data-drag-region')).toBe('false');
    expect(header.find('.header-right').attributes('data-drag-region')).toBe('false');
  });

  it('an account with one store shows name and role without caret or menu', async () => {
    const header = mountHeader({ stores: STORES.slice(0, 1), storeId: 3, storeName: '滨江店', storeRole: '店长' });
    const store = header.find('.store');
    expect([store.find('.store-name').text(), store.find('.store-sub').text()]).toEqual(['滨江店', '店长']);
    expect(store.classes()).not.toContain('is-switchable');
    expect(store.find('.caret').exists()).toBe(false);
    expect(await openMenu(header, '.store')).toEqual([]);
  });

  it.each([
    ['as a number', 3],
    ['as text', '3'],
  ])('the store menu marks the current restaurant (id %s) and switches to another by number', async (_name, storeId) => {
    const header = mountHeader({ stores: STORES, storeId, storeName: '滨江店' });
    expect(header.find('.store').classes()).toContain('is-switchable');
    expect(header.find('.store .caret').exists()).toBe(true);
    const entries = await openMenu(header, '.store');
    expect(entries.map(entryText)).toEqual(['滨江店（当前） (disabled)', '湖畔店']);

    entries[0]!.click();
    entries[1]!.click();
    expect(header.emitted('switchStore')).toEqual([[7]]);
  });

  it.each([
    ['个人资料', 'profile'],
    ['迟到提醒设置', 'lateSettings'],
    ['快捷键（?）', 'shortcuts'],
    ['检查更新', 'checkUpdate'],
    ['退出登录', 'logout'],
  ])('the user menu entry %s sends %s', async (label, event) => {
    const header = mountHeader();
    const entries = await openMenu(header, '.user');
    expect(entries.map(entryText)).toEqual(['个人资料', '迟到提醒设置', '快捷键（?）', '检查更新', '退出登录']);
    entries.find((e) => e.textContent!.trim() === label)!.click();
    const menuEvents = ['profile', 'lateSettings', 'shortcuts', 'checkUpdate', 'logout'];
    expect(Object.keys(header.emitted()).filter((name) => menuEvents.includes(name))).toEqual([event]);
  });

  it('says how many guests are late only when some are, and opens their list', async () => {
    expect(mountHeader().find('.btn-late').exists()).toBe(false);
    const header = mountHeader({ lateCount: 2 });
    expect(header.find('.btn-late').text()).toBe('迟到 2');
    await header.find('.btn-late').trigger('click');
    expect(header.emitted('lateGuests')).toEqual([[]]);
  });

  it('"新增预订" sends create', async () => {
    const header = mountHeader();
    await header.find('.btn-create').trigger('click');
    expect(header.emitted('create')).toEqual([[]]);
  });

  it.each([
    ['.win-btn-min', 'window.minimize'],
    ['.win-btn-max', 'window.toggleMaximize'],
    ['.win-btn-close', 'window.close'],
  ])('%s asks the host for %s', async (button, operation) => {
    host = installFakeHost({ 'window.isMaximized': () => false, [operation]: () => null });
    const header = mountHeader();
    await flushPromises();
    await header.find(button).trigger('click');
    await flushPromises();
    expect(host.calls.map((c) => c.name)).toContain(operation);
  });

  const maxButton = (header: Header) => {
    const button = header.find('.win-btn-max');
    return `${button.attributes('aria-label')} ${button.findAll('rect').length + button.findAll('path').length} shapes`;
  };

  it('the maximise button follows the window through its resize notices', async () => {
    let maximized = true;
    host = installFakeHost({ 'window.isMaximized': () => maximized });
    const header = mountHeader();
    await flushPromises();
    expect(maxButton(header)).toBe('向下还原 2 shapes');

    maximized = false;
    host.emitEvent(WINDOW_RESIZED_EVENT, { width: 1200, height: 800 });
    await flushPromises();
    expect(maxButton(header)).toBe('最大化 1 shapes');

    maximized = true;
    host.emitEvent(WINDOW_RESIZED_EVENT, { width: 1920, height: 1040 });
    await flushPromises();
    expect(maxButton(header)).toBe('向下还原 2 shapes');

    header.unmount();
    expect(host.listenerCount(WINDOW_RESIZED_EVENT)).toBe(0);
  });

  it.each([
    ['outside the host nothing is asked', undefined],
    ['a failed question', () => Promise.reject('gone')],
  ])('the maximise button stays "最大化": %s', async (_name, answer) => {
    if (answer) host = installFakeHost({ 'window.isMaximized': answer });
    const header = mountHeader();
    await flushPromises();
    expect(maxButton(header)).toBe('最大化 1 shapes');
    if (!host) expect(console.warn).not.toHaveBeenCalled();
  });
});
