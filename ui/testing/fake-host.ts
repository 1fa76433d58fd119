// A scripted desktop host bridge for tests of host-only behaviour.
import type { HostBridge } from '../core/host';

export interface FakeHost {
  calls: Array<{ name: string; args: Record<string, unknown> | undefined }>;
  /** Handler per command name; unknown names reject like the real bridge. */
  handlers: Record<string, (args: Record<string, unknown> | undefined) => unknown>;
  remove(): void;
}

export function installFakeHost(handlers: FakeHost['handlers'] = {}): FakeHost {
  const calls: FakeHost['calls'] = [];
  const fake: FakeHost = { calls, handlers, remove: () => delete window.__SEVARO_HOST__ };
  const bridge: HostBridge = {
    invoke: async (name, args) => {
      calls.push({ name, args });
      const handler = fake.handlers[name];
      if (!handler) throw `unknown command ${name}`;
      return handler(args);
    },
    listen: async () => async () => {},
    emit: async () => {},
  };
  window.__SEVARO_HOST__ = bridge;
  return fake;
}
