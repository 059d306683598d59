import { installFakeNative, uninstallFakeNative } from '../platform/fakeNative';
import { hydrationKeys, resetSettingsMirror } from '../state/storage';
import { startupHooks, startupTask, whenPageStays } from './startup';

const reloads: string[] = [];
let secrets = 0;

beforeEach(() => {
  localStorage.clear();
  resetSettingsMirror();
  reloads.length = 0;
  secrets = 0;
  startupHooks.reloadTo = (url) => reloads.push(url);
  startupHooks.secretsStartup = async () => {
    secrets++;
  };
});
afterEach(() => {
  uninstallFakeNative();
  window.history.replaceState({}, '', '/');
  delete startupHooks.reloadTo;
  delete startupHooks.secretsStartup;
});

function settingsFile(values: Record<string, unknown>) {
  installFakeNative({ 'store|get': (a) => (a.key as string) in values ? values[a.key as string] : null });
}

describe('start-up restore from settings.json', () => {
  it('a fresh install restores nothing and does not reload', async () => {
    settingsFile({});
    await startupTask(hydrationKeys());
    expect(reloads).toEqual([]);
    expect(secrets).toBe(1);
  });

  it('restores lost keys and reloads once with hydrated=1', async () => {
    settingsFile({ 'tb-theme': 'dark', 'tb-test-text': 'abc', 'tb-vault-active': '1' });
    await startupTask(hydrationKeys());
    expect(localStorage.getItem('tb-theme')).toBe('"dark"');
    expect(localStorage.getItem('tb-test-text')).toBe('"abc"');
    expect(localStorage.getItem('tb-vault-active')).toBe('1');
    expect(reloads).toEqual(['http://localhost:3000/?hydrated=1']);
    expect(secrets).toBe(0);
  });

  it('lets links in only on a page that stays', async () => {
    let stays = false;
    settingsFile({ 'tb-theme': 'dark' });
    const replaced = startupTask(hydrationKeys());
    void whenPageStays().then(() => { stays = true; });
    await replaced;
    await Promise.resolve();
    expect(reloads).toHaveLength(1);
    expect(stays).toBe(false);
    // The reloaded page restores nothing more and stays.
    window.history.replaceState({}, '', '/?hydrated=1');
    await startupTask(hydrationKeys());
    await whenPageStays();
  });

  it('does not reload a second time when keys are still missing after the reload', async () => {
    window.history.replaceState({}, '', '/?hydrated=1');
    settingsFile({ 'tb-locale': 'nl' });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await startupTask(hydrationKeys());
    expect(reloads).toEqual([]);
    expect(warn).toHaveBeenCalledOnce();
    expect(secrets).toBe(1);
    warn.mockRestore();
  });
});
