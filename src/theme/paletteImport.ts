// Installing a palette from a file the user picked or from a tavelbrook://theme
// link. Either way the text is checked like any untrusted file, a built-in id
// is refused, and the outcome is told in one notification.
import { lookupMessage as t } from '../i18n/catalog';
import { notifyUser } from '../platform/notifyUser';
import { interfaceStore } from '../state/store';
import { isBuiltInPaletteId } from './builtinPalettes';
import { addCustomPalette } from './customPalettes';
import { decodeBase64Url, parsePaletteJson, type ThemePalette } from './palettes';

export type PaletteImportOutcome =
  | { kind: 'installed'; palette: ThemePalette }
  | { kind: 'failed'; reason: string }
  | { kind: 'rejected'; id: string };

/** Checks and, when sound, stores and activates the palette in `text`. */
export function installPaletteText(text: string): PaletteImportOutcome {
  const parsed = parsePaletteJson(text);
  if (!parsed.ok) return { kind: 'failed', reason: parsed.reason };
  if (isBuiltInPaletteId(parsed.palette.id)) return { kind: 'rejected', id: parsed.palette.id };
  addCustomPalette(parsed.palette);
  interfaceStore.getState().setThemeName(parsed.palette.id);
  return { kind: 'installed', palette: parsed.palette };
}

/** The file picker's import: catalogue texts in the interface's language. */
export async function importPaletteFileText(text: string): Promise<PaletteImportOutcome> {
  const outcome = installPaletteText(text);
  if (outcome.kind === 'failed') await notifyUser(t('ui.notify.themeImportFailed'), outcome.reason);
  else if (outcome.kind === 'rejected') {
    await notifyUser(t('ui.notify.themeImportRejected'), t('ui.notify.themeImportRejectedBody', { id: outcome.id }));
  } else {
    await notifyUser(t('ui.notify.themeInstalled'), t('ui.notify.themeInstalledBody', { name: outcome.palette.name }));
  }
  return outcome;
}

const FAILED = 'Theme import failed';

// The page's own request: the content-security policy limits it to the
// program's own sites, so a link cannot make the page reach anywhere else.
async function fetchText(url: string): Promise<string> {
  const res = await window.fetch(url, { redirect: 'follow' });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  return res.text();
}

/** The `theme` action of tavelbrook: links, with `?data=` (base64url JSON) or `?url=`. */
export async function importThemeFromLink(url: URL): Promise<PaletteImportOutcome | null> {
  const data = url.searchParams.get('data');
  const address = url.searchParams.get('url');
  let text: string;
  if (data) {
    const decoded = decodeBase64Url(data);
    if (!decoded) {
      await notifyUser(FAILED, 'Could not decode the theme payload.');
      return { kind: 'failed', reason: 'Could not decode the theme payload.' };
    }
    text = decoded;
  } else if (address) {
    try {
      text = await fetchText(address);
    } catch (err) {
      const reason = `Could not fetch theme: ${err instanceof Error ? err.message : String(err)}`;
      await notifyUser(FAILED, reason);
      return { kind: 'failed', reason };
    }
    if (text === '') return null;
  } else {
    const reason = 'Deep link needs either ?data= or ?url= parameter.';
    await notifyUser(FAILED, reason);
    return { kind: 'failed', reason };
  }
  const outcome = installPaletteText(text);
  if (outcome.kind === 'failed') await notifyUser(FAILED, outcome.reason);
  else if (outcome.kind === 'rejected') {
    await notifyUser('Theme import rejected', `"${outcome.id}" matches a bundled theme id. Rename the theme before importing.`);
  } else await notifyUser('Theme installed', `${outcome.palette.name} is now active.`);
  return outcome;
}
