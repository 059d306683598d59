// Shared set-up for the frame's tests: a clean store and page, and the frame
// rendered inside its language provider.
import { render } from '@testing-library/react';
import { LocaleProvider } from '../i18n/LocaleProvider';
import type { Locale } from '../i18n/catalog';
import { AppShell } from './AppShell';
import { panelDefaultWidth } from './panels';
import { useShellStore } from './shellStore';

export function resetShell(): void {
  localStorage.clear();
  document.documentElement.removeAttribute('data-theme');
  useShellStore.setState({
    themeMode: 'system',
    activePanel: 'ai',
    panelWidths: { ...panelDefaultWidth },
    rightOverlay: null,
    sidebarMode: 'palette',
    locale: 'en',
    customTranslationsVersion: 0,
  });
}

export function stubDarkScheme(dark: boolean): void {
  window.matchMedia = ((query: string) => ({
    matches: dark && query.includes('dark'),
    media: query,
    addEventListener() {},
    removeEventListener() {},
  })) as unknown as typeof window.matchMedia;
}

export function renderShell(locale: Locale = 'en') {
  return render(
    <LocaleProvider locale={locale} version={0}>
      <AppShell />
    </LocaleProvider>,
  );
}
