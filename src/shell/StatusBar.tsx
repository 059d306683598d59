// The thin bar along the bottom: what the pattern holds, host and appearance.
import { languageNames, lookupMessage as t } from '../i18n/catalog';
import { FLAVOR_LABELS, isFlavorId } from '../model/flavors';
import { isDesktop } from '../platform/native';
import { shortcutLabel } from './platform';
import { useInterfaceStore } from '../state/store';

/** The first item of the bar: how many elements the pattern has and for which flavour. */
export function patternStatus(elements: number, flavor: string): string {
  if (elements === 0) return t('ui.status.empty');
  return t('ui.status.pattern', { count: elements, flavor: isFlavorId(flavor) ? FLAVOR_LABELS[flavor] : flavor });
}

export function StatusBar() {
  const themeMode = useInterfaceStore((s) => s.themeMode);
  const locale = useInterfaceStore((s) => s.locale);
  const elements = useInterfaceStore((s) => s.regex.body.length);
  const flavor = useInterfaceStore((s) => s.regex.flavor);
  return (
    <footer className="status-bar" aria-label={t('ui.status.label')}>
      <span className="status-item">
        <span className={`status-dot${elements === 0 ? ' status-dot-idle' : ''}`} aria-hidden="true" />
        {patternStatus(elements, flavor)}
      </span>
      <span className="status-item status-dim">{t('ui.status.focusHint', { keys: shortcutLabel('K') })}</span>
      <span className="status-spacer" />
      <span className="status-item status-dim">{t('ui.status.host', { desktop: String(isDesktop()) })}</span>
      <span className="status-item status-dim">{t('ui.status.appearance', { mode: themeMode })}</span>
      <span className="status-item status-dim">{languageNames[locale]}</span>
    </footer>
  );
}
