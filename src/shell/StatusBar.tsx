// The thin bar along the bottom: readiness, host and appearance.
import { languageNames, lookupMessage as t } from '../i18n/catalog';
import { isDesktop } from '../platform/native';
import { shortcutLabel } from './platform';
import { useInterfaceStore } from '../state/store';

export function StatusBar() {
  const themeMode = useInterfaceStore((s) => s.themeMode);
  const locale = useInterfaceStore((s) => s.locale);
  return (
    <footer className="status-bar" aria-label={t('ui.status.label')}>
      <span className="status-item">
        <span className="status-dot" aria-hidden="true" />
        {t('ui.status.ready')}
      </span>
      <span className="status-item status-dim">{t('ui.status.focusHint', { keys: shortcutLabel('K') })}</span>
      <span className="status-spacer" />
      <span className="status-item status-dim">{t('ui.status.host', { desktop: String(isDesktop()) })}</span>
      <span className="status-item status-dim">{t('ui.status.appearance', { mode: themeMode })}</span>
      <span className="status-item status-dim">{languageNames[locale]}</span>
    </footer>
  );
}
