// The language section: the interface language, and user translation
// overrides exported as a template, imported from an edited file, removed.
import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { isLocale, languageNames, lookupMessage as t, supportedLocales, type Locale } from '../i18n/catalog';
import { TRANSLATIONS_REPOSITORY } from '../i18n/catalogs/settings';
import { loadTranslationOverrides, type TranslationOverrides } from '../i18n/overrides';
import { SettingsRow, SettingsSection } from './controls';
import { createFileReadLatch } from './readFile';
import { exportTranslations, importTranslations, removeTranslations } from './translationActions';

export function LanguageSection({ locale, setLocale }: { locale: Locale; setLocale(locale: Locale): void }) {
  const [overrides, setOverrides] = useState<TranslationOverrides>(() => loadTranslationOverrides());
  const picker = useRef<HTMLInputElement>(null);
  const latch = useRef(createFileReadLatch());
  useEffect(() => () => latch.current.cancel(), []);

  async function onPick(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    const map = await importTranslations(file, latch.current);
    if (map) setOverrides(map);
  }

  const withOverride = supportedLocales.filter((l) => overrides[l]);

  return (
    <SettingsSection
      id="settings-language"
      title={t('ui.settings.experimental.title')}
      desc={t('ui.settings.experimental.desc', { repository: TRANSLATIONS_REPOSITORY })}
    >
      <SettingsRow
        label={t('ui.settings.experimental.language')}
        hint={t('ui.settings.experimental.languageHint')}
        labelFor="settings-locale"
        control={
          <select
            id="settings-locale"
            className="settings-select"
            aria-label={t('ui.settings.experimental.languageAria')}
            value={locale}
            onChange={(event) => {
              if (isLocale(event.target.value)) setLocale(event.target.value);
            }}
          >
            {supportedLocales.map((l) => (
              <option key={l} value={l}>
                {languageNames[l]}
                {overrides[l] ? ` · ${t('ui.settings.experimental.translationsCustomSuffix')}` : ''}
              </option>
            ))}
          </select>
        }
      />
      <SettingsRow
        label={t('ui.settings.experimental.translations')}
        hint={t('ui.settings.experimental.translationsHint')}
        control={
          <div className="settings-buttons">
            <button
              type="button"
              className="settings-button"
              title={t('ui.settings.experimental.translationsExportTitle', { locale: languageNames[locale] })}
              onClick={() => void exportTranslations(locale)}
            >
              {t('ui.settings.experimental.translationsExport')}
            </button>
            <button
              type="button"
              className="settings-button"
              title={t('ui.settings.experimental.translationsImportTitle')}
              onClick={() => picker.current?.click()}
            >
              {t('ui.settings.experimental.translationsImport')}
            </button>
            <input ref={picker} type="file" accept="application/json,.json" hidden onChange={onPick} data-testid="translation-file" />
          </div>
        }
      >
        {withOverride.length > 0 && (
          <div className="settings-note">
            <span className="settings-note-title">{t('ui.settings.experimental.translationsCustomNote')}</span>
            <ul className="settings-list">
              {withOverride.map((l) => (
                <li key={l} className="settings-list-item">
                  <span className="settings-list-name">
                    {overrides[l]?.name || languageNames[l]}
                    {l === locale && <span className="settings-active"> · {t('ui.settings.appearance.paletteActiveSuffix')}</span>}
                  </span>
                  <button
                    type="button"
                    className="link-button"
                    aria-label={t('ui.settings.experimental.translationsRemoveAria', { locale: languageNames[l] })}
                    onClick={() => setOverrides(removeTranslations(l))}
                  >
                    {t('ui.settings.experimental.translationsRemove')}
                  </button>
                </li>
              ))}
            </ul>
          </div>
        )}
      </SettingsRow>
    </SettingsSection>
  );
}
