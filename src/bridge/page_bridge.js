// Defines window.__SEVARO_HOST__ in the page at document start. Calls travel as
// DOM events to the transport of the host, which answers on the same document.
(() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__SEVARO_HOST__')) return;

  // Taken now, before any page script can replace them.
  const doc = document;
  const addEventListener = EventTarget.prototype.addEventListener;
  const dispatchEvent = EventTarget.prototype.dispatchEvent;
  const CustomEventType = CustomEvent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const consoleError = console.error.bind(console);

  const pending = new Map();
  const listeners = new Map();
  let nextCallId = 1;
  let nextHandlerId = 1;

  addEventListener.call(doc, 'sevaro-bridge:reply', (event) => {
    if (typeof event.detail !== 'string') return;
    const { id, reply } = parse(event.detail);
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (reply.ok) call.resolve(reply.value === undefined ? null : reply.value);
    else call.reject(reply.error);
  });

  addEventListener.call(doc, 'sevaro-bridge:event', (event) => {
    if (typeof event.detail !== 'string') return;
    const { event: name, payload } = parse(event.detail);
    const handlers = listeners.get(name);
    if (!handlers) return;
    for (const handler of [...handlers.values()]) {
      try {
        handler(payload);
      } catch (error) {
        consoleError(error);
      }
    }
  });

  function invoke(name, args) {
    return new Promise((resolve, reject) => {
      const id = nextCallId++;
      let call;
      try {
        call = stringify({ id, op: String(name), args: args === undefined ? {} : args });
      } catch (error) {
        reject(`${name}: arguments are not JSON: ${error && error.message}`);
        return;
      }
      pending.set(id, { resolve, reject });
      dispatchEvent.call(doc, new CustomEventType('sevaro-bridge:call', { detail: call }));
    });
  }

  async function listen(event, handler) {
    if (typeof handler !== 'function') throw `event.listen: handler must be a function`;
    const id = nextHandlerId++;
    let handlers = listeners.get(event);
    if (!handlers) listeners.set(event, (handlers = new Map()));
    handlers.set(id, handler);
    const forget = () => {
      const current = listeners.get(event);
      if (!current || !current.delete(id)) return false;
      if (current.size === 0) listeners.delete(event);
      return true;
    };
    try {
      await invoke('event.listen', { event, handler: id });
    } catch (error) {
      forget();
      throw error;
    }
    return async () => {
      if (forget()) await invoke('event.unlisten', { event, eventId: id });
    };
  }

  async function emit(event, payload) {
    await invoke('event.emit', payload === undefined ? { event } : { event, payload });
  }

  Object.defineProperty(window, '__SEVARO_HOST__', {
    value: Object.freeze({ invoke, listen, emit }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
