// The start-up task that runs beside the first render: restore page storage
// lost since the last run from the settings.json mirror (reloading once when
// anything came back), then bring API keys in from the keychain. The keychain
// half belongs to the AI assistant, which plugs in through `secretsStartup`.
import { finishLibrarySeed } from '../library/seed';
import { hydrateFromSettings } from '../state/storage';

export const HYDRATED_PARAM = 'hydrated';

export interface StartupHooks {
  /** Moves API keys into the keychain and reads them back; absent until the assistant provides it. */
  secretsStartup?: () => Promise<void>;
  /** Replaces the page with an address (a reload); tests watch it. */
  reloadTo?: (url: string) => void;
}

export const startupHooks: StartupHooks = {};

let pageStays: Promise<void> = Promise.resolve();

/**
 * Settles once start-up has decided that this page stays: it restored
 * nothing, or restored and reloaded already. A page about to be replaced
 * must not take in links: what they change would be written over the
 * storage just restored as the page goes (an `add` link's library, made
 * before the user's own library was back, replaced it).
 */
export function whenPageStays(): Promise<void> {
  return pageStays;
}

export async function startupTask(keys: readonly string[]): Promise<void> {
  let stay = (): void => undefined;
  pageStays = new Promise((resolve) => {
    stay = resolve;
  });
  let reloading = false;
  try {
    const restored = await hydrateFromSettings(keys);
    if (restored.length > 0) {
      const url = new URL(window.location.href);
      if (url.searchParams.get(HYDRATED_PARAM) === '1') {
        console.warn('page storage still incomplete after restoring from settings.json:', restored);
      } else {
        url.searchParams.set(HYDRATED_PARAM, '1');
        reloading = true;
        (startupHooks.reloadTo ?? ((u: string) => window.location.replace(u)))(url.toString());
        return;
      }
    }
    // Only now may a first library seed be written: a library kept in
    // settings.json has been restored (and the page reloaded) by this point.
    finishLibrarySeed();
    stay();
    await startupHooks.secretsStartup?.();
  } catch {
    // Start-up extras never block the interface.
  } finally {
    if (!reloading) stay();
  }
}
