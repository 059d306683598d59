// The one-time data-privacy consent, shown before the first message goes to a
// provider. Accept sends the waiting draft on the next turn of the event loop.
import { useEffect, useRef } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import { providerInfo } from '../../ai/providers';
import { sendAiMessage } from '../../ai/send';
import { Modal } from '../../settings/Modal';
import { useInterfaceStore } from '../../state/store';
import '../../settings/settings.css';
import './ai.css';

/** The catalog text split around {provider}, its bold markers removed. */
function consentParts(providerLabel: string): [string, string, string] {
  const text = t('ui.aiConsent.body1', { provider: '\u0000' });
  const [before, after = ''] = text.split('\u0000');
  const clean = (s: string) => s.replace(/<\/?strong>/g, '');
  return [clean(before), providerLabel, clean(after)];
}

export function AiConsentDialog() {
  const pending = useInterfaceStore((s) => s.aiConsentPending);
  return pending ? <ConsentModal /> : null;
}

// A modal like the settings: the page behind it takes no focus and no keys,
// Tab stays inside, and Escape closes this dialog only.
function ConsentModal() {
  const provider = useInterfaceStore((s) => s.aiProvider);
  const acceptRef = useRef<HTMLButtonElement | null>(null);

  useEffect(() => {
    acceptRef.current?.focus();
  }, []);

  const label = providerInfo(provider)?.label ?? t('ui.aiConsent.fallbackProvider');
  const [before, bold, after] = consentParts(label);
  const cancel = () => useInterfaceStore.getState().setAiConsentPending(false);
  const accept = () => {
    const s = useInterfaceStore.getState();
    s.setAiConsentGiven(true);
    s.setAiConsentPending(false);
    setTimeout(() => void sendAiMessage(), 0);
  };

  return (
    <Modal label={t('ui.aiConsent.title')} className="ai-modal" onClose={cancel}>
      <div data-no-dnd>
        <h2 className="ai-modal-title">{t('ui.aiConsent.title')}</h2>
        <p>{before}<strong>{bold}</strong>{after}</p>
        <p>{t('ui.aiConsent.body2')}</p>
        <p>{t('ui.aiConsent.body3')}</p>
        <div className="ai-modal-actions">
          <button type="button" className="btn" onClick={cancel}>{t('ui.aiConsent.cancel')}</button>
          <button ref={acceptRef} type="button" className="btn btn-accent" onClick={accept}>{t('ui.aiConsent.accept')}</button>
        </div>
      </div>
    </Modal>
  );
}
