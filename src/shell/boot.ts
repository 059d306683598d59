// What runs between the page loading and the first render: the theme on
// <html>, the root element's classes, the start-up task and the native menu
// relay. The store already exists (its module was evaluated first) and has
// read page storage. The menu relay is in place before the first render so no
// early menu click is lost.
import { applyTranslationOverrides } from '../i18n/catalog';
import { loadTranslationOverrides } from '../i18n/overrides';
import { relayMenuActions } from '../platform/menuRelay';
import { isDesktop } from '../platform/native';
import { storeEffects } from '../state/effects';
import { resolveThemeMode } from '../state/slices/ui';
import { detectPlatform, hydrationKeys, readPersisted, readRaw, writeRaw } from '../state/storage';
import { interfaceStore } from '../state/store';
import { secretsStartup } from '../ai/startup';
import { startupHooks, startupTask } from './startup';
import { installStoreEffects } from './storeEffects';

export async function bootInterface(): Promise<void> {
  const root = document.documentElement;
  installStoreEffects();

  // The store chose the mode: the address's parameter, else the stored one.
  const { themeMode, themeName } = interfaceStore.getState();
  storeEffects.applyPalette?.(themeName, resolveThemeMode(themeMode));

  // The web view's own menu (Reload, Inspect…) has no place in the product.
  document.addEventListener('contextmenu', (event) => event.preventDefault());

  if (readPersisted<unknown>('tb-translucent-window', true) === false) root.classList.add('opaque-window');
  if (readPersisted<unknown>('tb-tahoe-corners', true) === false) root.classList.add('no-tahoe-corners');
  root.classList.add(`platform-${detectPlatform()}`);
  setTimeout(() => {
    if (isDesktop()) root.classList.add('desktop-host');
  }, 0);

  if (readRaw('tb-schema-version') === null) writeRaw('tb-schema-version', '1');

  applyTranslationOverrides(loadTranslationOverrides());

  startupHooks.secretsStartup ??= secretsStartup;
  void startupTask(hydrationKeys());

  await relayMenuActions();
}
