// What the store's ui actions do outside the store: put the mode and the
// active colour palette on <html> and switch the message catalogue.
import { setCatalogLocale } from '../i18n/catalog';
import { setStoreEffects } from '../state/effects';
import { applyPalette } from '../theme/applyPalette';

export function installStoreEffects(): void {
  setStoreEffects({ applyPalette: (name, mode) => applyPalette(name, mode), setCatalogLocale });
}
