import { useSyncExternalStore } from 'react';
import { documentTheme, type ResolvedTheme } from './themeMode';

// Parts that draw differently per mode follow the attribute itself, since a
// one-mode palette can hold it against the chosen theme mode.
function subscribe(onChange: () => void): () => void {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
  return () => observer.disconnect();
}

export function useDocumentTheme(): ResolvedTheme {
  return useSyncExternalStore(subscribe, documentTheme, () => 'light');
}
