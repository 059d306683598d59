import { invoke, listen, dispatchNativeEvent, NativeCallError, isDesktop } from './native';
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
});
