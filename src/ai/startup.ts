// The keychain step of start-up: move keys kept in the clear by older builds,
// then read every provider's key into memory. The keychain is not touched at
// all unless a key was ever stored or one waits to be moved, so a user who
// never entered a key is never asked for keychain access.
import { AI_PROVIDER_IDS } from '../state/slices/ai';
import { interfaceStore } from '../state/store';
import { loadStoredApiKeys, prepareSecretStore, runSecretsMigration, secretsStartupDue } from './secrets';

export async function secretsStartup(): Promise<void> {
  try {
    if (!secretsStartupDue()) return;
    await prepareSecretStore();
    await runSecretsMigration();
    const keys = await loadStoredApiKeys(AI_PROVIDER_IDS);
    if (Object.keys(keys).length > 0) interfaceStore.getState().setApiKeysFromKeychain(keys);
  } catch {
    // Keychain trouble never blocks the interface.
  }
}
