// A stand-in desktop program for unit tests: answers commands and plug-in
// calls from handlers the test gives, and records every call.
import { installNativeBackend, type NativeFailure, type NativeMessage, type NativeReply } from './native';

export type FakeHandler = (args: Record<string, unknown>) => unknown | Promise<unknown>;

export class FakeFailure {
  constructor(readonly failure: NativeFailure) {}
}

export interface FakeNative {
  calls: NativeMessage[];
  /** Handler for a command name, or "group|command" for a plug-in. */
  on(name: string, handler: FakeHandler): void;
}

export function installFakeNative(handlers: Record<string, FakeHandler> = {}): FakeNative {
  const table = new Map(Object.entries(handlers));
  const fake: FakeNative = {
    calls: [],
    on(name, handler) {
      table.set(name, handler);
    },
  };
  installNativeBackend({
    async post(message): Promise<NativeReply> {
      fake.calls.push(message);
      const key = message.kind === 'command' ? message.name : `${message.group}|${message.command}`;
      const handler = table.get(key);
      if (!handler) {
        return { ok: false, error: message.kind === 'command' ? `Command ${key} not found` : `${key} not allowed` };
      }
      try {
        return { ok: true, value: await handler(message.args) };
      } catch (err) {
        if (err instanceof FakeFailure) return { ok: false, error: err.failure };
        return { ok: false, error: String(err) };
      }
    },
  });
  return fake;
}

export function uninstallFakeNative(): void {
  installNativeBackend(null);
}
