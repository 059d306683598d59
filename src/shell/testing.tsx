// Shared set-up for interface tests: a clean page and store, and the frame
// rendered inside its language provider.
import { render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { LocaleProvider } from '../i18n/LocaleProvider';
import type { Locale } from '../i18n/catalog';
import { resetEngineAvailability } from '../evaluation/availability';
import { resetSettingsMirror } from '../state/storage';
import { createInterfaceStore, useInterfaceStore } from '../state/store';
import { AppShell } from './AppShell';
import { installStoreEffects } from './storeEffects';

/**
 * Empties page storage and puts the page's store back to what a fresh start
 * would read. Only data fields are copied from a new store: its actions are
 * bound to that other store.
 */
export function resetShell(): void {
  localStorage.clear();
  window.history.replaceState({}, '', '/');
  document.documentElement.removeAttribute('data-theme');
  resetSettingsMirror();
  resetEngineAvailability();
  installStoreEffects();
  const fresh = createInterfaceStore().getState() as unknown as Record<string, unknown>;
  const data = Object.fromEntries(Object.entries(fresh).filter(([, v]) => typeof v !== 'function'));
  useInterfaceStore.setState({ ...data, locale: 'en' });
  localStorage.clear();
}

export function stubDarkScheme(dark: boolean): void {
  window.matchMedia = ((query: string) => ({
    matches: dark && query.includes('dark'),
    media: query,
    addEventListener() {},
    removeEventListener() {},
  })) as unknown as typeof window.matchMedia;
}

export function renderInLocale(ui: ReactElement, locale: Locale = 'en') {
  return render(
    <LocaleProvider locale={locale} version={0}>
      {ui}
    </LocaleProvider>,
  );
}

export function renderShell(locale: Locale = 'en') {
  return renderInLocale(<AppShell />, locale);
}
