// Links of the tavelbrook: scheme. open loads a pattern into the editor (and,
// from the editor extension, remembers the file it came from), add saves one
// into the library, theme hands the link to the palette import. Links come
// from any program: anything that does not read is ignored without a
// message. Values are taken at any length, since Copy Deep Link writes a
// sample text of any size the test panel holds into its link.
import { lookupMessage as t } from '../i18n/catalog';
import { flavorFromName } from '../model/flavors';
import { invoke } from '../platform/native';
import { notifyUser } from '../platform/notifyUser';
import type { VscodeContext } from '../state/slices/ui';
import type { NewPattern } from './types';

/** The longest editor range read: a range is a few numbers, and its text is parsed as JSON. */
export const RANGE_TEXT_LIMIT = 10_000;

const FLAG_LETTERS = new Set(['g', 'i', 'm', 's', 'u', 'x']);

/** What handling a link needs of the interface. */
export interface DeepLinkTarget {
  importRegex(text: string, flags: string[], flavor: string): void;
  setTestText(text: string): void;
  setVscodeContext(context: VscodeContext): void;
  savePattern(entry: NewPattern): void;
  /** Palette links; absent until themes provide it. */
  importThemeFromLink?: (url: URL) => void | Promise<void>;
  notify?: (title: string, body: string) => void | Promise<void>;
}

export function linkRoute(url: URL): string {
  if (url.host !== '') return url.host;
  return url.pathname.startsWith('/') ? url.pathname.slice(1) : url.pathname;
}

export function keptFlags(value: string | null): string[] {
  if (value === null) return ['g'];
  return [...value].filter((c) => FLAG_LETTERS.has(c));
}

function readRange(value: string | null): unknown {
  if (value === null || value.length > RANGE_TEXT_LIMIT) return undefined;
  try {
    return JSON.parse(value) as unknown;
  } catch {
    return undefined;
  }
}

/** Parses and carries out one link; every failure is swallowed. */
export async function handleDeepLink(link: string, target: DeepLinkTarget): Promise<void> {
  try {
    if (typeof link !== 'string') return;
    const url = new URL(link);
    if (url.protocol !== 'tavelbrook:') return;
    const route = linkRoute(url);
    const q = url.searchParams;
    if (route === 'theme') {
      await target.importThemeFromLink?.(url);
      return;
    }
    if (route !== 'open' && route !== 'add') return;
    const pattern = q.get('pattern');
    if (pattern === null || pattern === '') return;
    const flags = keptFlags(q.get('flags'));
    const flavor = flavorFromName(q.get('flavor'));
    const testText = q.get('testText') ?? '';

    if (route === 'open') {
      target.importRegex(pattern, flags, flavor);
      if (testText !== '') target.setTestText(testText);
      const fileUri = q.get('fileUri');
      if (q.get('source') === 'vscode' && fileUri !== null && fileUri !== '') {
        const context: VscodeContext = { pattern, flags: flags.join(''), fileUri, range: readRange(q.get('range')) };
        target.setVscodeContext(context);
      }
      return;
    }

    const name = q.get('name') ?? 'Imported Pattern';
    target.savePattern({ name, pattern, flags, flavor, testText, folderId: null, tags: [] });
    await (target.notify ?? notifyUser)(t('ui.notify.deepLinkAdded'), name);
  } catch {
    // An unreadable link is ignored.
  }
}

/** Sends the current pattern back to the editor; every outcome is ignored. */
export async function sendPatternToEditor(pattern: string, flags: string, fileUri: string, range: unknown): Promise<void> {
  try {
    await invoke('send_to_vscode', { pattern, flags, fileUri, range: range === undefined ? null : range });
  } catch {
    // No bridge or no editor: the next change tries again.
  }
}

export const EDITOR_SYNC_DELAY_MS = 400;
