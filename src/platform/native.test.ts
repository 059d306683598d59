import { invoke, listen, dispatchNativeEvent, NativeCallError, isDesktop, installNativeBackend } from './native';
import { FakeFailure, installFakeNative, uninstallFakeNative } from './fakeNative';

afterEach(() => uninstallFakeNative());

describe('native door', () => {
  it('is absent outside the desktop program', async () => {
    expect(isDesktop()).toBe(false);
    await expect(invoke('vscode_connected')).rejects.toBeInstanceOf(NativeCallError);
  });

  it('passes results and typed failures through', async () => {
    const fake = installFakeNative({
      engine_available_for_flavor: (a) => a.flavor === 'rust',
      test_regex: () => {
        throw new FakeFailure({ kind: 'InvalidPattern', message: 'bad' });
      },
    });
    await expect(invoke('engine_available_for_flavor', { flavor: 'rust' })).resolves.toBe(true);
    const err = await invoke('test_regex', {}).catch((e: unknown) => e);
    expect(err).toBeInstanceOf(NativeCallError);
    expect((err as NativeCallError).failure).toEqual({ kind: 'InvalidPattern', message: 'bad' });
    expect(fake.calls).toHaveLength(2);
  });

  it('delivers events to listeners until they unsubscribe', async () => {
    const seen: unknown[] = [];
    const stop = await listen<string>('menu-action', (id) => seen.push(id));
    dispatchNativeEvent('menu-action', 'panel_code');
    stop();
    dispatchNativeEvent('menu-action', 'help');
    expect(seen).toEqual(['panel_code']);
  });

  it('reads the program\'s answer from WebKit\'s message handler, resolved or carried by a rejection', async () => {
    const answers: Record<string, () => Promise<unknown>> = {
      resolved: async () => '{"ok":true,"value":1}',
      carried: () => Promise.reject(new Error('{"ok":true,"value":2}')),
      failed: () => Promise.reject(new Error('{"ok":false,"error":"no such command"}')),
      webkit: () => Promise.reject(new Error('Unable to serialize')),
    };
    const sent: string[] = [];
    window.webkit = { messageHandlers: { tavelbrook: { postMessage: (body: string) => {
      sent.push(body);
      return answers[(JSON.parse(body) as { name: string }).name]();
    } } } };
    installNativeBackend(null);
    try {
      await expect(invoke('resolved')).resolves.toBe(1);
      await expect(invoke('carried')).resolves.toBe(2);
      const failed = await invoke('failed').catch((e: unknown) => e);
      expect(failed).toBeInstanceOf(NativeCallError);
      expect((failed as NativeCallError).failure).toBe('no such command');
      // A rejection that carries no answer is WebKit's own, and stays one.
      await expect(invoke('webkit')).rejects.toThrow('Unable to serialize');
      expect(sent.map((b) => JSON.parse(b) as unknown)).toContainEqual({ kind: 'command', name: 'carried', args: {} });
    } finally {
      delete window.webkit;
      installNativeBackend(null);
    }
  });
});
