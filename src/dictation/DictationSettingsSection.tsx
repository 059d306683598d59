// The dictation section of the settings overlay: let the speech model detect
// the spoken language, or fix it to one of the languages it knows. Both
// choices are store preferences, read by the AI panel's microphone button.
import { lookupMessage as t } from '../i18n/catalog';
import { SettingsRow, SettingsSection, Switch } from '../settings/controls';
import { useInterfaceStore } from '../state/store';
import { DICTATION_LANGUAGES, dictationLanguageLabel } from './languages';

export function DictationSettingsSection() {
  const mode = useInterfaceStore((s) => s.dictationLanguageMode);
  const code = useInterfaceStore((s) => s.dictationLanguageCode);
  const setMode = useInterfaceStore((s) => s.setDictationLanguageMode);
  const setCode = useInterfaceStore((s) => s.setDictationLanguageCode);
  const auto = mode === 'auto';

  return (
    <SettingsSection id="settings-dictation" title={t('ui.settings.dictation.title')} desc={t('ui.settings.dictation.desc')}>
      <SettingsRow
        label={t('ui.settings.dictation.autoDetect')}
        hint={t('ui.settings.dictation.autoDetectHint')}
        control={
          <Switch
            label={t('ui.settings.dictation.autoDetectAria')}
            checked={auto}
            onChange={(on) => setMode(on ? 'auto' : 'fixed')}
          />
        }
      />
      {!auto && (
        <SettingsRow
          label={t('ui.settings.dictation.language')}
          hint={t('ui.settings.dictation.languageHint')}
          labelFor="settings-dictation-language"
          control={
            <select
              id="settings-dictation-language"
              className="settings-select"
              aria-label={t('ui.settings.dictation.languageAria')}
              value={code}
              onChange={(event) => setCode(event.target.value)}
            >
              {DICTATION_LANGUAGES.map((lang) => (
                <option key={lang.code} value={lang.code}>
                  {dictationLanguageLabel(lang)}
                </option>
              ))}
            </select>
          }
        />
      )}
    </SettingsSection>
  );
}
