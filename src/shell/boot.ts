// What runs between the page loading and the first render: the theme on
// <html>, the root element's classes, and the native menu relay. The menu
// relay is in place before the first render so no early menu click is lost.
import { relayMenuActions } from '../platform/menuRelay';
import { isDesktop } from '../platform/native';
import { resolveThemeMode, setDocumentTheme } from '../theme/themeMode';
import { readStored } from './pageStorage';
import { detectPlatform } from './platform';
import { useShellStore } from './shellStore';

export async function bootInterface(): Promise<void> {
  const root = document.documentElement;

  // The store already chose the mode: the address's parameter, else the stored one.
  setDocumentTheme(resolveThemeMode(useShellStore.getState().themeMode));

  // The web view's own menu (Reload, Inspect…) has no place in the product.
  document.addEventListener('contextmenu', (event) => event.preventDefault());

  if (readStored<unknown>('tb-translucent-window', true) === false) root.classList.add('opaque-window');
  if (readStored<unknown>('tb-tahoe-corners', true) === false) root.classList.add('no-tahoe-corners');
  root.classList.add(`platform-${detectPlatform()}`);
  setTimeout(() => {
    if (isDesktop()) root.classList.add('desktop-host');
  }, 0);

  try {
    if (localStorage.getItem('tb-schema-version') === null) localStorage.setItem('tb-schema-version', '1');
  } catch {
    // Storage unavailable: nothing to mark.
  }

  await relayMenuActions();
}
