import { FakeFailure, installFakeNative, uninstallFakeNative } from '../platform/fakeNative';
import { getSecret, runSecretsMigration, secretsStartupDue, SecretStorageUnavailableError, setSecret } from './secrets';
import { secretsStartup } from './startup';
import { resetShell } from '../shell/testing';
import { useInterfaceStore } from '../state/store';

/** A keychain that can refuse chosen keys. */
function keychain(refuse: string[] = []) {
  const items = new Map<string, string>();
  const fake = installFakeNative({
    keychain_set_secret: ({ key, value }) => {
      if (refuse.includes(String(key))) throw new FakeFailure(`keychain set failed for ${String(key)}: denied`);
      items.set(String(key), String(value));
      return null;
    },
    keychain_get_secret: ({ key }) => items.get(String(key)) ?? null,
    'store|set': () => null,
    'store|save': () => null,
  });
  return { items, fake };
}

const settingsWithKeys = JSON.stringify({ openai: { model: 'gpt-4o', apiKey: 'sk-1' }, claude: { apiKey: 'ck-2' }, gemini: { model: 'g' } });

beforeEach(() => resetShell());
afterEach(() => uninstallFakeNative());

describe('secret operations', () => {
  it('reads null for a missing key, marks the vault after a write, and wraps failures', async () => {
    const { items } = keychain(['apikey-bad']);
    await expect(getSecret('apikey-none')).resolves.toBeNull();
    expect(localStorage.getItem('tb-vault-active')).toBeNull();
    await setSecret('apikey-openai', 'v');
    expect(items.get('apikey-openai')).toBe('v');
    expect(localStorage.getItem('tb-vault-active')).toBe('1');
    const err = await setSecret('apikey-bad', 'v').catch((e: unknown) => e);
    expect(err).toBeInstanceOf(SecretStorageUnavailableError);
    expect((err as Error).name).toBe('SecretStorageUnavailableError');
    expect((err as Error).message).toBe(
      'OS Keychain unavailable for setSecret. This usually means the app failed to access the Keychain — try clicking "Always Allow" if macOS prompts. Your key was NOT saved to avoid plaintext storage. (keychain set failed for apikey-bad: denied)',
    );
    expect(new SecretStorageUnavailableError('getSecret').message.endsWith('plaintext storage.')).toBe(true);
    expect(new SecretStorageUnavailableError('getSecret', { code: 1 }).message.endsWith('({"code":1})')).toBe(true);
  });
});

describe('migration of keys kept in the clear', () => {
  it('moves every key, then writes the cleaned settings and the marker', async () => {
    const { items } = keychain();
    localStorage.setItem('tb-ai-settings', settingsWithKeys);
    await runSecretsMigration();
    expect([...items]).toEqual([['apikey-openai', 'sk-1'], ['apikey-claude', 'ck-2']]);
    expect(JSON.parse(localStorage.getItem('tb-ai-settings')!)).toEqual({ openai: { model: 'gpt-4o', apiKey: '' }, claude: { apiKey: '' }, gemini: { model: 'g' } });
    expect(localStorage.getItem('tb-secrets-migration-v1')).toBe('1');
  });

  it('one refused key leaves the settings and marker alone; the next start moves both', async () => {
    keychain(['apikey-claude']);
    localStorage.setItem('tb-ai-settings', settingsWithKeys);
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    await runSecretsMigration();
    expect(localStorage.getItem('tb-ai-settings')).toBe(settingsWithKeys);
    expect(localStorage.getItem('tb-secrets-migration-v1')).toBeNull();
    expect(log).toHaveBeenCalledWith('runSecretsMigration: failed to save key for provider:', 'claude', expect.any(String));
    expect(JSON.stringify(log.mock.calls)).not.toContain('ck-2');
    log.mockRestore();
    const { items } = keychain();
    await runSecretsMigration();
    expect(items.size).toBe(2);
    expect(localStorage.getItem('tb-ai-settings')).not.toContain('sk-1');
  });

  it.each([
    ['absent settings mark it done', null, '1'],
    ['settings without keys mark it done', '{"openai":{"model":"m"}}', '1'],
    ['unparsable settings are tried again later', '{oops', null],
  ])('%s', async (_, value, marker) => {
    const { fake } = keychain();
    if (value !== null) localStorage.setItem('tb-ai-settings', value);
    await runSecretsMigration();
    expect(localStorage.getItem('tb-secrets-migration-v1')).toBe(marker);
    expect(fake.calls.filter((c) => c.kind === 'command')).toEqual([]);
  });
});

describe('start-up', () => {
  it('a first launch with nothing stored makes no keychain call', async () => {
    const { fake } = keychain();
    expect(secretsStartupDue()).toBe(false);
    await secretsStartup();
    expect(fake.calls.filter((c) => c.kind === 'command')).toEqual([]);
  });

  it('migrates and then loads the keys into memory only', async () => {
    keychain();
    localStorage.setItem('tb-ai-settings', settingsWithKeys);
    expect(secretsStartupDue()).toBe(true);
    await secretsStartup();
    const settings = useInterfaceStore.getState().providerSettings;
    expect(settings.openai.apiKey).toBe('sk-1');
    expect(settings.claude).toEqual({ model: '', apiKey: 'ck-2', baseUrl: '' });
    expect(localStorage.getItem('tb-ai-settings')).not.toMatch(/sk-1|ck-2/);
  });

  it('a change of any AI setting stores every known key again and never writes a key to page storage', async () => {
    const { items } = keychain();
    const s = useInterfaceStore.getState();
    s.setProviderApiKey('openai', 'sk-9');
    s.setProviderApiKey('groq', 'gk-1');
    items.clear();
    s.setProviderModel('gemini', 'gemini-1.5-pro');
    await new Promise((r) => setTimeout(r, 0));
    expect([...items.keys()].sort()).toEqual(['apikey-groq', 'apikey-openai']);
    expect(JSON.stringify(localStorage)).not.toMatch(/sk-9|gk-1/);
  });
});
