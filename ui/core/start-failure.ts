// What the window shows when its first page could not be opened (for example a
// script of the page failed to load): a plain message, made without the
// framework, with a way to try again and, inside the host, a way out.
import { hostProcess, isInHost } from './host';

export const START_FAILURE_TITLE = '页面加载失败';
export const START_FAILURE_TEXT = 'Sevaro 没能打开页面。请点击“重试”；如果仍然打不开，请退出后重新启动。';

function button(text: string, onClick: () => void, primary = false): HTMLButtonElement {
  const element = document.createElement('button');
  element.type = 'button';
  element.textContent = text;
  if (primary) element.className = 'primary';
  element.addEventListener('click', onClick);
  return element;
}

export function showStartFailure(retry: () => void = () => location.reload()): void {
  if (document.querySelector('.start-failure')) return;
  const panel = document.createElement('main');
  panel.className = 'start-failure';
  panel.setAttribute('role', 'alert');

  // The window is frameless: this strip lets it be moved.
  const strip = document.createElement('div');
  strip.className = 'start-failure-strip';
  strip.setAttribute('data-drag-region', '');

  const title = document.createElement('h1');
  title.textContent = START_FAILURE_TITLE;
  const text = document.createElement('p');
  text.textContent = START_FAILURE_TEXT;

  const actions = document.createElement('div');
  actions.className = 'start-failure-actions';
  actions.append(button('重试', retry, true));
  if (isInHost()) {
    actions.append(
      button('退出', () => void hostProcess.exit(0).catch((error: unknown) => console.warn('[window] exit failed:', error))),
    );
  }

  panel.append(strip, title, text, actions);
  document.body.append(panel);
}
