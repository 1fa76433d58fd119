// Elements marked with data-drag-region act as a title bar: a primary-button
// press moves the window, a double click toggles maximise. A bare mark covers the
// element itself, "deep" its whole subtree, "false" blocks dragging there and for
// its ancestors. Clickable elements never drag unless they carry the mark.
(() => {
  'use strict';
  const MARK = 'data-drag-region';
  const CLICKABLE_TAGS = new Set(['BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY', 'OPTION']);
  const INTERACTIVE_ROLES = new Set([
    'button', 'link', 'checkbox', 'radio', 'switch', 'tab', 'menuitem', 'menuitemcheckbox',
    'menuitemradio', 'option', 'textbox', 'searchbox', 'combobox', 'slider', 'spinbutton',
    'listbox', 'treeitem', 'gridcell',
  ]);

  function isClickable(element) {
    if (CLICKABLE_TAGS.has(element.tagName.toUpperCase())) return true;
    if (element.tagName.toUpperCase() === 'A' && element.hasAttribute('href')) return true;
    if (element.isContentEditable) return true;
    const tabIndex = element.getAttribute('tabindex');
    if (tabIndex !== null && Number(tabIndex) >= 0) return true;
    const role = element.getAttribute('role');
    return role !== null && INTERACTIVE_ROLES.has(role.trim().toLowerCase());
  }

  function startsDrag(target) {
    for (let element = target; element instanceof Element; element = element.parentElement) {
      const mark = element.getAttribute(MARK);
      if (mark === 'false') return false;
      if (mark === 'deep') return true;
      if (mark !== null && element === target) return true;
      // Unmarked, or a bare mark that covers only clicks on that element itself.
      if (isClickable(element)) return false;
    }
    return false;
  }

  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || event.defaultPrevented || !startsDrag(event.target)) return;
    event.preventDefault();
    const operation = event.detail === 2 ? 'window.toggleMaximize' : 'window.startDragging';
    window.__SEVARO_HOST__.invoke(operation).catch((error) => console.warn('[window]', error));
  });
})();
