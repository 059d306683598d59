// The page's side of the keychain: API keys go to the OS keychain through the
// keychain commands and never to page storage or settings.json. Older
// settings kept keys in the clear; the migration moves them once.
import { invoke } from '../platform/native';
import { readRaw, writeBareFlag, writePersistedNow } from '../state/storage';

export const SECRETS_MIGRATION_KEY = 'tb-secrets-migration-v1';
export const VAULT_ACTIVE_KEY = 'tb-vault-active';

export function secretKeyFor(provider: string): string {
  return `apikey-${provider}`;
}

function causeText(cause: unknown): string {
  if (cause === undefined || cause === null) return '';
  if (cause instanceof Error) return cause.message;
  if (typeof cause === 'string') return cause;
  try {
    return JSON.stringify(cause) ?? '';
  } catch {
    return '';
  }
}

export class SecretStorageUnavailableError extends Error {
  readonly operation: string;
  readonly cause: unknown;
  constructor(operation: string, cause?: unknown) {
    const text = causeText(cause);
    super(
      `OS Keychain unavailable for ${operation}. This usually means the app failed to access the Keychain — `
        + 'try clicking "Always Allow" if macOS prompts. Your key was NOT saved to avoid plaintext storage.'
        + (text ? ` (${text})` : ''),
    );
    this.name = 'SecretStorageUnavailableError';
    this.operation = operation;
    this.cause = cause;
  }
}

export async function setSecret(key: string, value: string): Promise<void> {
  try {
    await invoke('keychain_set_secret', { key, value });
  } catch (err) {
    throw new SecretStorageUnavailableError('setSecret', err);
  }
  writeBareFlag(VAULT_ACTIVE_KEY);
}

export async function getSecret(key: string): Promise<string | null> {
  try {
    const value = await invoke<unknown>('keychain_get_secret', { key });
    return typeof value === 'string' ? value : null;
  } catch (err) {
    throw new SecretStorageUnavailableError('getSecret', err);
  }
}

type StoredSettings = Record<string, Record<string, unknown>>;

function readStoredSettings(): { state: 'absent' } | { state: 'broken' } | { state: 'ok'; value: StoredSettings } {
  const raw = readRaw('tb-ai-settings');
  if (raw === null) return { state: 'absent' };
  try {
    const value: unknown = JSON.parse(raw);
    if (typeof value !== 'object' || value === null || Array.isArray(value)) return { state: 'broken' };
    return { state: 'ok', value: value as StoredSettings };
  } catch {
    return { state: 'broken' };
  }
}

function keysInClear(settings: StoredSettings): [string, string][] {
  const out: [string, string][] = [];
  for (const [id, rec] of Object.entries(settings)) {
    if (rec && typeof rec === 'object' && typeof rec.apiKey === 'string' && rec.apiKey !== '') out.push([id, rec.apiKey]);
  }
  return out;
}

/** Whether start-up has reason to touch the keychain at all. */
export function secretsStartupDue(): boolean {
  if (readRaw(VAULT_ACTIVE_KEY) === '1') return true;
  if (readRaw(SECRETS_MIGRATION_KEY) !== null) return false;
  const stored = readStoredSettings();
  return stored.state === 'ok' && keysInClear(stored.value).length > 0;
}

export async function runSecretsMigration(): Promise<void> {
  if (readRaw(SECRETS_MIGRATION_KEY) !== null) return;
  const stored = readStoredSettings();
  if (stored.state === 'absent') {
    writeBareFlag(SECRETS_MIGRATION_KEY);
    return;
  }
  if (stored.state === 'broken') return;
  const cleaned: StoredSettings = {};
  for (const [id, rec] of Object.entries(stored.value)) {
    cleaned[id] = rec && typeof rec === 'object' && 'apiKey' in rec ? { ...rec, apiKey: '' } : rec;
  }
  const pairs = keysInClear(stored.value);
  if (pairs.length === 0) {
    writeBareFlag(SECRETS_MIGRATION_KEY);
    return;
  }
  let allStored = true;
  await Promise.all(pairs.map(async ([id, key]) => {
    try {
      await setSecret(secretKeyFor(id), key);
    } catch (err) {
      allStored = false;
      console.error('runSecretsMigration: failed to save key for provider:', id, err instanceof Error ? err.message : err);
    }
  }));
  if (!allStored) return;
  writePersistedNow('tb-ai-settings', cleaned);
  writeBareFlag(SECRETS_MIGRATION_KEY);
}

/** Reads every provider's key; a failed or empty read skips that provider. */
export async function loadStoredApiKeys(providers: readonly string[]): Promise<Record<string, string>> {
  const found: Record<string, string> = {};
  for (const id of providers) {
    try {
      const key = await getSecret(secretKeyFor(id));
      if (key) found[id] = key;
    } catch {
      /* skipped */
    }
  }
  return found;
}

/** Waits for nothing: kept as the step before the migration that start-up awaits. */
export async function prepareSecretStore(): Promise<void> {}
