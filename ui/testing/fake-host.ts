// A scripted desktop host bridge for tests of host-only behaviour.
import type { HostBridge } from '../core/host';

export interface FakeHost {
  calls: Array<{ name: string; args: Record<string, unknown> | undefined }>;
  /** Handler per command name; unknown names reject like the real bridge. */
  handlers: Record<string, (args: Record<string, unknown> | undefined) => unknown>;
  /** Delivers a host event to the page's current listeners. */
  emitEvent(event: string, payload?: unknown): void;
  /** How many listeners the page holds for an event. */
  listenerCount(event: string): number;
  remove(): void;
}

export function installFakeHost(handlers: FakeHost['handlers'] = {}): FakeHost {
  const calls: FakeHost['calls'] = [];
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const fake: FakeHost = {
    calls,
    handlers,
    emitEvent: (event, payload) => listeners.get(event)?.forEach((handler) => handler(payload)),
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    remove: () => delete window.__SEVARO_HOST__,
  };
  const bridge: HostBridge = {
    invoke: async (name, args) => {
      calls.push({ name, args });
      const handler = fake.handlers[name];
      if (!handler) throw `unknown command ${name}`;
      return handler(args);
    },
    listen: async (event, handler) => {
      // Each subscription is its own entry, as the real bridge keeps them.
      const entry = (payload: unknown) => handler(payload);
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(entry);
      return async () => void listeners.get(event)?.delete(entry);
    },
    emit: async () => {},
  };
  window.__SEVARO_HOST__ = bridge;
  return fake;
}
