// Mounted once with the shell, on the desktop only: hands every deep link
// (those the program started with, and each later batch) to the handler, and
// sends pattern changes back to the editor while an editor context is set.
import { useEffect } from 'react';
import { EDITOR_SYNC_DELAY_MS, handleDeepLink, sendPatternToEditor, type DeepLinkTarget } from '../../library/deepLinks';
import { isDesktop } from '../../platform/native';
import { getCurrent, onOpenUrl } from '../../platform/plugins/deepLink';
import { useInterfaceStore } from '../../state/store';
import { whenPageStays } from '../../shell/startup';
import { importThemeFromLink } from '../../theme/paletteImport';

function storeTarget(): DeepLinkTarget {
  const s = useInterfaceStore.getState();
  return {
    importRegex: s.importRegex,
    setTestText: s.setTestText,
    setVscodeContext: s.setVscodeContext,
    savePattern: s.savePattern,
    importThemeFromLink: async (url) => {
      await importThemeFromLink(url);
    },
  };
}

/** Handles the links of one batch in the order delivered, one at a time. */
export async function handleLinks(links: unknown): Promise<void> {
  if (!Array.isArray(links)) return;
  for (const link of links) {
    if (typeof link === 'string') await handleDeepLink(link, storeTarget());
  }
}

// The program hands out the links it started with whenever it is asked.
// A page that start-up replaces never asks (see `whenPageStays`), but a page
// loaded again in the same window (after its process ended) would: the mark,
// kept for the page's session, says the start links were handled, so a link
// that adds to the library adds once.
const START_LINKS_HANDLED = 'tb-start-links-handled';

function startLinksHandled(): boolean {
  try {
    return sessionStorage.getItem(START_LINKS_HANDLED) === '1';
  } catch {
    return false;
  }
}

function markStartLinksHandled(): void {
  try {
    sessionStorage.setItem(START_LINKS_HANDLED, '1');
  } catch {
    /* without session storage a reload may see them again */
  }
}

export function useDeepLinks(): void {
  useEffect(() => {
    if (!isDesktop()) return;
    let released = false;
    let release: (() => void) | null = null;
    // Nothing is handled before start-up has decided that this page stays.
    let queue = whenPageStays();
    const enqueue = (links: unknown): void => {
      queue = queue.then(() => handleLinks(links)).catch(() => undefined);
    };
    void onOpenUrl((links) => enqueue(links)).then((unlisten) => {
      if (released) unlisten();
      else release = unlisten;
    }).catch(() => undefined);
    void queue.then(() => {
      if (released || startLinksHandled()) return;
      void getCurrent().then((links) => {
        enqueue(links);
        queue = queue.then(markStartLinksHandled);
      }).catch(() => undefined);
    });
    return () => {
      released = true;
      release?.();
    };
  }, []);
}

export function useEditorSync(): void {
  const context = useInterfaceStore((s) => s.vscodeContext);
  const regexString = useInterfaceStore((s) => s.regexString);
  const flags = useInterfaceStore((s) => s.regex.flags.join(''));
  useEffect(() => {
    if (!isDesktop() || !context || !context.fileUri) return;
    if (regexString === context.pattern && flags === context.flags) return;
    const timer = setTimeout(() => {
      void sendPatternToEditor(regexString, flags, context.fileUri, context.range ?? null);
    }, EDITOR_SYNC_DELAY_MS);
    return () => clearTimeout(timer);
  }, [context, regexString, flags]);
}
