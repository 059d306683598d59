// The settings overlay: one modal holding the sections, top to bottom:
// Appearance, General (desktop program only), the language section, then
// the sections other areas own (dictation, AI, library import and export),
// which plug in through `sections`. Changes apply and persist at once.
import type { ReactNode } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { isDesktop } from '../platform/native';
import { CloseIcon } from './CloseIcon';
import { useInterfaceStore } from '../state/store';
import { AppearanceSection } from './AppearanceSection';
import { GeneralSection } from './GeneralSection';
import { LanguageSection } from './LanguageSection';
import { Modal } from './Modal';
import './settings.css';

export interface SettingsSections {
  dictation?: ReactNode;
  ai?: ReactNode;
  importExport?: ReactNode;
}

export function SettingsOverlay({ sections = {} }: { sections?: SettingsSections }) {
  const open = useInterfaceStore((s) => s.rightOverlay === 'settings');
  const locale = useInterfaceStore((s) => s.locale);
  const setLocale = useInterfaceStore((s) => s.setLocale);
  const toggleRightOverlay = useInterfaceStore((s) => s.toggleRightOverlay);
  if (!open) return null;
  const close = () => toggleRightOverlay(null);

  return (
    <Modal label={t('ui.settings.title')} className="settings-card-root" onClose={close}>
      <div className="settings-overlay" role="region" aria-label={t('ui.settings.region')}>
        <header className="modal-header">
          <h2 className="modal-title">{t('ui.settings.title')}</h2>
          <button type="button" className="icon-button" aria-label={t('ui.settings.close')} title={t('ui.settings.close')} onClick={close}>
            <CloseIcon />
          </button>
        </header>
        <div className="settings-body">
          <AppearanceSection />
          {isDesktop() && <GeneralSection />}
          <LanguageSection locale={locale} setLocale={setLocale} />
          {sections.dictation}
          {sections.ai}
          {sections.importExport}
        </div>
      </div>
    </Modal>
  );
}
