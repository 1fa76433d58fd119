// Carries the page bridge's calls to the host through the web view's message
// channel, and the host's answers and events back to the page bridge, for the
// app's main frame only. The host checks every sender again.
(() => {
  'use strict';
  const appOrigin = @APP_ORIGIN@;
  if (window.top !== window || location.origin !== appOrigin) return;
  const webview = window.chrome && window.chrome.webview;
  if (!webview) return;

  // Taken now, before any page script can replace them.
  const doc = document;
  const post = webview.postMessage.bind(webview);
  const dispatchEvent = EventTarget.prototype.dispatchEvent;
  const CustomEventType = CustomEvent;
  const kinds = { r: 'sevaro-bridge:reply', e: 'sevaro-bridge:event' };

  EventTarget.prototype.addEventListener.call(doc, 'sevaro-bridge:call', (event) => {
    if (typeof event.detail === 'string') post(event.detail);
  });

  // Host messages are strings: one letter for the kind, then the detail.
  webview.addEventListener('message', (event) => {
    const data = event.data;
    if (typeof data !== 'string') return;
    const kind = Object.prototype.hasOwnProperty.call(kinds, data[0]) ? kinds[data[0]] : null;
    if (kind) dispatchEvent.call(doc, new CustomEventType(kind, { detail: data.slice(1) }));
  });
})();
