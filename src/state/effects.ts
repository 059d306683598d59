// Side effects that ui actions trigger in other parts of the interface (the
// colour palettes, the message catalogue). Those parts register their
// functions here, so the store does not import them.
export type ResolvedMode = 'light' | 'dark';

export interface StoreEffects {
  /** Applies a palette in a mode; returns the mode actually in effect. */
  applyPalette?: (name: string, mode: ResolvedMode) => ResolvedMode | void;
  /** Switches the message catalogue to a locale. */
  setCatalogLocale?: (locale: string) => void;
}

export const storeEffects: StoreEffects = {};

export function setStoreEffects(next: StoreEffects): void {
  Object.assign(storeEffects, next);
}

export function prefersDark(): boolean {
  try {
    return typeof window !== 'undefined' && typeof window.matchMedia === 'function'
      && window.matchMedia('(prefers-color-scheme: dark)').matches;
  } catch {
    return false;
  }
}
