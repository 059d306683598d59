// What the store's ui actions do outside the store: put the light or dark
// mode on <html> and switch the message catalogue. Named colour palettes
// register their own applyPalette over this one when they arrive; until then
// every palette name shows the built-in tokens of the mode.
import { setCatalogLocale } from '../i18n/catalog';
import { setStoreEffects } from '../state/effects';
import { setDocumentTheme } from '../theme/themeMode';

export function installStoreEffects(): void {
  setStoreEffects({
    applyPalette: (_name, mode) => {
      setDocumentTheme(mode);
      return mode;
    },
    setCatalogLocale,
  });
}
