// Runs in the bridge's own script world, which the page cannot reach: forwards the
// page's calls to the host and hands host events back, for the app's main frame only.
(() => {
  'use strict';
  const appOrigin = @APP_ORIGIN@;
  if (window.top !== window || location.origin !== appOrigin) return;
  const handler = window.webkit.messageHandlers.sevaro;

  document.addEventListener('sevaro-bridge:call', async (event) => {
    if (typeof event.detail !== 'string') return;
    let id;
    try {
      id = JSON.parse(event.detail).id;
    } catch {
      return;
    }
    if (!Number.isSafeInteger(id)) return;
    let reply;
    try {
      reply = await handler.postMessage({
        call: event.detail,
        origin: location.origin,
        mainFrame: window.top === window,
      });
    } catch (error) {
      reply = JSON.stringify({ ok: false, error: String((error && error.message) || error) });
    }
    document.dispatchEvent(
      new CustomEvent('sevaro-bridge:reply', { detail: `{"id":${id},"reply":${reply}}` }),
    );
  });

  window.__sevaroDeliver = (message) => {
    document.dispatchEvent(new CustomEvent('sevaro-bridge:event', { detail: message }));
  };
})();
