// The desk inside the real host: after sign-in it fills the 1200 × 800 window
// with the store's tables, and its dialogs and header menus open over it.
// Every view is saved as a screenshot under build/screenshots/host/ to be looked at.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import {
  ONE_STORE_PHONE, TWO_STORES_PHONE, findWindow, needsService, saveScreenshot, signInOnPage, sleep,
  useApp, waitFor, windowGeometry, xdotool,
} from './fixture.mjs';

const SCREEN = { width: 1920, height: 1080 }; // the Xvfb screen of scripts/test/e2e-host
const xprop = (...args) => execFileSync('xprop', args, { encoding: 'utf8' });

// Dialogs and menus grow in over about 0.3 s; a screenshot waits for the end.
const SETTLE_MS = 400;

// The box of the first element matching `selector`, rounded to whole pixels.
const BOX_OF = `const el = document.querySelector(arguments[0]);
  if (!el) return null;
  const r = el.getBoundingClientRect();
  return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };`;

// Texts of the options of the dropdown menu on screen, disabled ones marked "-".
const MENU_ENTRIES = `const menus = [...document.querySelectorAll('.n-dropdown-menu')]
    .filter((m) => m.getBoundingClientRect().width > 0);
  const menu = menus[menus.length - 1];
  if (!menu) return null;
  return [...menu.querySelectorAll('.n-dropdown-option-body')].map((o) =>
    (o.classList.contains('n-dropdown-option-body--disabled') ? '-' : '') + o.textContent.trim());`;

describe('the desk in the host', { skip: needsService }, () => {
  const app = useApp({ open: false, clearToken: true });
  const box = (selector) => app.host.execute(BOX_OF, selector);

  // Opens a dialog or menu, checks where it stands, saves its screenshot and closes it.
  async function shoot(name, { open, selector, close, check }) {
    await app.host.click(open);
    await app.host.element(selector);
    await sleep(SETTLE_MS);
    const shown = await box(selector);
    await check?.();
    saveScreenshot(name);
    await app.host.click(close);
    await waitFor(`${selector} to close`, async () => (await box(selector)) === null || (await box(selector)).width === 0);
    await sleep(SETTLE_MS);
    return shown;
  }

  test('after sign-in the desk fills the 1200 × 800 window with the store\'s tables', async () => {
    await signInOnPage(app.host, TWO_STORES_PHONE);
    const windowId = await waitFor('the shown window', () => findWindow({ visibleOnly: true }));
    const window = windowGeometry(windowId);
    assert.deepEqual([window.width, window.height], [1200, 800]);

    const layout = await app.host.execute(`
      const box = (s) => { const r = document.querySelector(s).getBoundingClientRect();
        return [r.left, r.top, r.right, r.bottom].map(Math.round); };
      return { viewport: [innerWidth, innerHeight],
               scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
               page: box('.home-page'), header: box('.app-header'), tools: box('.tool-card'),
               overview: box('.table-overview'), side: box('.side-panel') };`);
    assert.deepEqual(layout.viewport, [1200, 800]);
    assert.deepEqual(layout.scroll, [1200, 800], 'the page itself does not scroll');
    assert.deepEqual(layout.page, [0, 0, 1200, 800]);
    assert.deepEqual(layout.header, [0, 0, 1200, 54]);
    // The work area's padding (12 16 16) around the left column and the 224 px side panel.
    assert.deepEqual(layout.side, [960, 66, 1184, 784]);
    assert.deepEqual([layout.tools[0], layout.tools[1], layout.tools[2]], [16, 66, 944]);
    assert.deepEqual([layout.overview[0], layout.overview[2], layout.overview[3]], [16, 944, 784]);

    const desk = await app.host.execute(`
      const text = (root, s) => root.querySelector(s)?.textContent.trim() ?? '';
      const cards = [...document.querySelectorAll('.table-card')];
      const overview = document.querySelector('.table-overview').getBoundingClientRect();
      return {
        areas: [...document.querySelectorAll('.area-head')].map((h) => text(h, '.area-name') + ' ' + text(h, '.area-count')),
        total: text(document, '.legend-total'),
        states: Object.fromEntries(cards.map((c) => [text(c, '.code'),
          [...c.classList].find((k) => k.startsWith('is-')).slice(3) + ' ' + text(c, '.badge')])),
        shownCards: cards.filter((c) => { const r = c.getBoundingClientRect();
          return r.top >= overview.top && r.bottom <= overview.bottom && r.width > 100; }).length,
        // Cards whose masked phone is cut short (its last digits hidden).
        cutPhones: cards.filter((c) => { const p = c.querySelector('.phone'); return p.scrollWidth > p.clientWidth; })
          .map((c) => text(c, '.code')),
        stats: document.querySelectorAll('.stat-card').length,
        timeline: document.querySelectorAll('.tl-item').length,
        strip: document.querySelectorAll('.day-cell').length,
      };`);
    assert.deepEqual(desk.areas, ['大厅 16 桌', '包间 10 桌', '窗边 14 桌', '露台 0 桌']);
    assert.equal(desk.total, '共 40 桌');
    assert.equal(Object.keys(desk.states).length, 40);
    assert.equal(desk.states.A01, 'booked 已预订');
    assert.equal(desk.states.A02, 'seated 已到店');
    assert.equal(desk.states.A03, 'completed 已完成');
    assert.equal(desk.states.A04, 'free 可预订');
    assert.equal(desk.states.W01, 'seated 已到店');
    assert.equal(Object.values(desk.states).filter((s) => s.startsWith('free')).length, 33);
    assert.ok(desk.shownCards >= 10, `at least two rows of five cards in view, saw ${desk.shownCards}`);
    assert.deepEqual(desk.cutPhones, []);
    assert.equal(desk.stats, 3);
    assert.ok(desk.timeline > 0, 'the timeline lists the day\'s reservations');
    assert.equal(desk.strip, 30);

    saveScreenshot('desk');
  });

  test('each dialog opens over the desk, centred at its width', async () => {
    const booking = await shoot('booking', {
      open: '.btn-create', selector: '.booking-modal', close: '.booking-modal .dialog-close',
    });
    const detail = await shoot('table-detail', {
      open: '.table-card.is-booked', selector: '.detail-modal', close: '.detail-modal .dialog-close',
    });
    const dayList = await shoot('day-list', {
      open: '.tl-more', selector: '.list-modal', close: '.list-modal .dialog-close',
      // The date field has the keyboard, its calendar stays closed over the rows.
      check: async () => assert.deepEqual(await app.host.execute(`return {
        focused: document.activeElement === document.querySelector('.rl-picker input'),
        calendar: document.querySelector('.n-date-panel') !== null,
        rows: document.querySelectorAll('.rl-row').length > 0 }`), { focused: true, calendar: false, rows: true }),
    });
    const widths = [[booking, 420], [detail, 340], [dayList, 620]];
    for (const [shown, width] of widths) {
      assert.equal(shown.width, width);
      assert.equal(shown.x + shown.width / 2, 600, 'centred across the window');
      assert.ok(shown.y >= 0 && shown.y + shown.height <= 800, `within the window: ${JSON.stringify(shown)}`);
    }

    await app.host.click('.app-header .user');
    await waitFor('the user menu', () => app.host.execute(MENU_ENTRIES));
    const profile = await shoot('profile', {
      open: "//div[contains(@class, 'n-dropdown-option-body')][normalize-space() = '个人资料']", selector: '.profile-modal', close: '.profile-modal .dialog-close',
    });
    assert.equal(profile.width, 360);
    assert.equal(profile.x + profile.width / 2, 600);
  });

  test('the header menus drop below their blocks', async () => {
    await app.host.click('.app-header .store');
    const stores = await waitFor('the store menu', () => app.host.execute(MENU_ENTRIES));
    assert.deepEqual(stores, ['-悦湖餐厅·滨江店（当前）', '悦湖餐厅·湖畔店']);
    await sleep(SETTLE_MS);
    saveScreenshot('store-menu');
    const store = await box('.app-header .store');
    const storeMenu = await box('.n-dropdown-menu');
    assert.ok(storeMenu.y >= store.y + store.height, 'below the store block');
    assert.ok(Math.abs(storeMenu.x - store.x) <= 1, 'aligned to its left edge');
    await app.host.click('.brand');
    await waitFor('the store menu to close', async () => (await app.host.execute(MENU_ENTRIES)) === null);
    await sleep(SETTLE_MS);

    await app.host.click('.app-header .user');
    const entries = await waitFor('the user menu', () => app.host.execute(MENU_ENTRIES));
    assert.deepEqual(entries, ['个人资料', '迟到提醒设置', '快捷键（?）', '检查更新', '退出登录']);
    await sleep(SETTLE_MS);
    saveScreenshot('user-menu');
    const user = await box('.app-header .user');
    const userMenu = await box('.n-dropdown-menu');
    assert.ok(userMenu.y >= user.y + user.height, 'below the user block');
    assert.ok(Math.abs(userMenu.x + userMenu.width - (user.x + user.width)) <= 1, 'aligned to its right edge');
    await app.host.click('.brand');
    await waitFor('the user menu to close', async () => (await app.host.execute(MENU_ENTRIES)) === null);
  });
});

// Maximising needs a window manager to grant it: this describe runs one (openbox)
// on the test X server for its own app, and ends it afterwards.
describe('the header\'s maximise button', { skip: needsService }, () => {
  let windowManager;
  let windowManagerErrors = '';
  const startWindowManager = () => {
    windowManager = spawn('openbox', ['--sm-disable'], { stdio: ['ignore', 'ignore', 'pipe'] });
    windowManager.stderr.on('data', (chunk) => { windowManagerErrors += chunk; });
  };
  before(async () => {
    startWindowManager();
    // One that ended before it took the screen (seen now and then on a busy X server) is started again.
    await waitFor('the window manager', () => {
      if (windowManager.exitCode !== null) startWindowManager();
      return /window id # 0x/.test(xprop('-root', '_NET_SUPPORTING_WM_CHECK'));
    }, 30000).catch((error) => {
      throw new Error(`${error.message}; openbox said: ${windowManagerErrors.trim() || 'nothing'}`);
    });
  });
  after(async () => {
    if (!windowManager || windowManager.exitCode !== null) return;
    const ended = new Promise((resolve) => windowManager.once('exit', resolve));
    windowManager.kill();
    await ended;
  });
  const app = useApp({ open: false, clearToken: true });

  // Moves the real pointer onto the button and reads the tooltip on screen.
  async function tooltipOverButton(windowId) {
    const window = windowGeometry(windowId);
    const button = await app.host.execute(BOX_OF, '.win-btn-max');
    xdotool('mousemove', String(window.x + 4), String(window.y + 200)); // off the button first
    await sleep(100);
    xdotool('mousemove', String(window.x + button.x + button.width / 2), String(window.y + button.y + button.height / 2));
    return waitFor('the tooltip', () => app.host.execute(`
      const tips = [...document.querySelectorAll('.n-tooltip')].filter((t) => t.getBoundingClientRect().width > 0);
      return tips.length ? tips[tips.length - 1].textContent.trim() : null;`));
  }

  async function clickButton(windowId) {
    const window = windowGeometry(windowId);
    const button = await app.host.execute(BOX_OF, '.win-btn-max');
    xdotool('mousemove', String(window.x + button.x + button.width / 2), String(window.y + button.y + button.height / 2));
    xdotool('click', '1');
  }

  const squares = () => app.host.execute(`
    const icon = document.querySelector('.win-btn-max svg');
    return icon.querySelectorAll('rect').length + icon.querySelectorAll('path').length;`);

  test('maximises and restores the window, and its tooltip and icon follow', async () => {
    await signInOnPage(app.host, ONE_STORE_PHONE);
    const windowId = await waitFor('the shown window', () => findWindow({ visibleOnly: true }));
    await waitFor('the desk size', () => windowGeometry(windowId).width === 1200);
    assert.equal(await tooltipOverButton(windowId), '最大化');
    assert.equal(await squares(), 1);

    await clickButton(windowId);
    await waitFor('the window to fill the screen', () => {
      const g = windowGeometry(windowId);
      return g.width === SCREEN.width && g.height === SCREEN.height;
    });
    assert.equal(await tooltipOverButton(windowId), '向下还原');
    assert.equal(await squares(), 2, 'two overlapping squares');
    saveScreenshot('desk-maximized');

    await clickButton(windowId);
    // Restored to a desk-wide window (the window manager chooses the height).
    await waitFor('the window to come back', () => {
      const g = windowGeometry(windowId);
      return g.width === 1200 && g.height < SCREEN.height;
    });
    assert.equal(await tooltipOverButton(windowId), '最大化');
    assert.equal(await squares(), 1);
  });
});
