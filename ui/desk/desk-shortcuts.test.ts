import { describe, expect, it } from 'vitest';
import { allowedShortcut, layerOpen, shortcutOf, stopsBrowserDefault } from './desk-shortcuts';

const press = (key: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; altKey: boolean }> = {}) => ({
  key, ctrlKey: false, metaKey: false, altKey: false, ...mods,
});

describe('desk shortcuts', () => {
  it.each([
    ['ArrowLeft', {}, { kind: 'previousDay' }],
    ['ArrowRight', {}, { kind: 'nextDay' }],
    ['t', {}, { kind: 'today' }],
    ['T', {}, { kind: 'today' }],
    ['1', {}, { kind: 'meal', index: 0 }],
    ['9', {}, { kind: 'meal', index: 8 }],
    ['0', {}, null],
    ['n', {}, { kind: 'newReservation' }],
    ['f', { ctrlKey: true }, { kind: 'search' }],
    ['f', { metaKey: true }, { kind: 'search' }],
    ['f', {}, null],
    ['n', { ctrlKey: true }, null], // the browser's own, not the desk's
    ['t', { altKey: true }, null],
    ['F5', {}, { kind: 'refresh' }],
    ['?', {}, { kind: 'help' }],
    ['x', {}, null],
  ])('%s %o', (key, mods, expected) => {
    expect(shortcutOf(press(key, mods))).toEqual(expected);
  });

  it('only F5 and Ctrl+F stop the browser\'s default', () => {
    expect(stopsBrowserDefault({ kind: 'refresh' })).toBe(true);
    expect(stopsBrowserDefault({ kind: 'search' })).toBe(true);
    expect(stopsBrowserDefault({ kind: 'nextDay' })).toBe(false);
  });
});

describe('when no shortcut fires', () => {
  document.body.innerHTML = `
    <input id="text"><textarea id="area"></textarea><div id="editable" contenteditable="true"><b id="inside">x</b></div>
    <div class="n-base-selection"><span id="select">午餐</span></div>
    <div id="card" class="table-card" tabindex="0"></div><button id="button">新增预订</button>`;
  const target = (id: string) => document.getElementById(id);
  const event = (key: string, id: string | null, extra: Partial<{ isComposing: boolean; ctrlKey: boolean }> = {}) => ({
    ...press(key), target: id ? target(id) : null, isComposing: false, ...extra,
  });

  it.each([
    ['a text field', 'text'],
    ['a text area', 'area'],
    ['inside an editable region', 'inside'],
    ['a select of the widget set', 'select'],
  ])('typing in %s', (_case, id) => {
    expect(allowedShortcut(event('n', id), false)).toBeNull();
    expect(allowedShortcut(event('f', id, { ctrlKey: true }), false)).toBeNull();
  });

  it('a dialog is open, or a word is being composed', () => {
    expect(allowedShortcut(event('n', 'card'), true)).toBeNull();
    expect(allowedShortcut(event('n', 'card', { isComposing: true }), false)).toBeNull();
  });

  it('fires on the page, a card or a button', () => {
    expect(allowedShortcut(event('n', 'card'), false)).toEqual({ kind: 'newReservation' });
    expect(allowedShortcut(event('ArrowRight', 'button'), false)).toEqual({ kind: 'nextDay' });
    expect(allowedShortcut(event('T', null), false)).toEqual({ kind: 'today' });
  });

  it('a dialog or menu counts as open only while it is shown', () => {
    const root = document.createElement('div');
    root.innerHTML = '<div style="display: none;"><div role="dialog"></div></div>';
    expect(layerOpen(root)).toBe(false);
    root.innerHTML += '<div class="n-dropdown-menu"></div>';
    expect(layerOpen(root)).toBe(true);
  });
});
