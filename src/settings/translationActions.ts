// What the language section does with files: export the current language as
// a template, import an edited file as that language's override, remove one.
// Every refusal leaves the stored overrides, the catalogs and the language as
// they were and says why in one notification.
import { applyTranslationOverrides, baseCatalogs, languageNames, lookupMessage as t, type Locale } from '../i18n/catalog';
import {
  buildTranslationTemplate,
  loadTranslationOverrides,
  MAX_FILE_BYTES,
  parseTranslationFile,
  removeTranslationOverride,
  saveTranslationOverride,
  type TranslationOverrides,
} from '../i18n/overrides';
import { notifyUser } from '../platform/notifyUser';
import { saveFileWithDialog } from '../platform/saveFile';
import { interfaceStore } from '../state/store';
import type { FileReadLatch } from './readFile';

export async function exportTranslations(locale: Locale): Promise<void> {
  const text = buildTranslationTemplate(locale, baseCatalogs[locale], loadTranslationOverrides()[locale]);
  try {
    await saveFileWithDialog(`tavelbrook-translations-${locale}.json`, text, [{ name: 'JSON', extensions: ['json'] }]);
  } catch {
    // A template that cannot be written is not reported.
  }
}

/** Imports one picked file; resolves to the new stored map, or null when nothing changed. */
export async function importTranslations(file: Blob, latch: FileReadLatch): Promise<TranslationOverrides | null> {
  const failed = t('ui.notify.translationImportFailed');
  if (file.size > MAX_FILE_BYTES) {
    await notifyUser(
      failed,
      t('ui.notify.translationImportFailedTooLarge', { maxKb: MAX_FILE_BYTES / 1024, actualKb: Math.round(file.size / 1024) }),
    );
    return null;
  }
  const read = await latch.read(file);
  if (read === null) return null;
  if ('error' in read) {
    await notifyUser(failed, t('ui.notify.translationImportFailedRead'));
    return null;
  }
  const parsed = parseTranslationFile(read.text);
  if (!parsed.ok) {
    await notifyUser(failed, parsed.reason);
    return null;
  }
  const map = saveTranslationOverride(parsed.locale, parsed.override);
  applyTranslationOverrides(map);
  const store = interfaceStore.getState();
  store.bumpCustomTranslations();
  if (store.locale !== parsed.locale) store.setLocale(parsed.locale);
  await notifyUser(
    t('ui.notify.translationInstalled'),
    t('ui.notify.translationInstalledBody', {
      count: Object.keys(parsed.override.messages).length,
      locale: languageNames[parsed.locale],
    }),
  );
  return map;
}

export function removeTranslations(locale: Locale): TranslationOverrides {
  const map = removeTranslationOverride(locale);
  applyTranslationOverrides(map);
  interfaceStore.getState().bumpCustomTranslations();
  return map;
}
