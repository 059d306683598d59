// The About box: name, version, tagline, credits and privacy statements, and
// a second view listing the open-source components with their licences.
import { useEffect, useRef, useState } from 'react';
import { lookupMessage as t } from '../i18n/catalog';
import { isDesktop } from '../platform/native';
import { CloseIcon } from '../settings/CloseIcon';
import { Modal } from '../settings/Modal';
import { useInterfaceStore } from '../state/store';
import { licenceText, loadNotices, NoticesNotGenerated, type NoticePackage, type NoticesData } from './notices';
import { APP_VERSION } from './version';
import '../settings/settings.css';
import './about.css';

const CREDITS: [string, string][] = [
  ['Regexper', 'ui.about.credit.regexper'],
  ['regex101', 'ui.about.credit.regex101'],
  ['RegExr', 'ui.about.credit.regexr'],
];

const PRIVACY = ['ui.about.privacyLocal', 'ui.about.privacyKeys', 'ui.about.privacyAi', 'ui.about.privacyVoice', 'ui.about.privacyLibrary'];

function PackageList({ packages, data }: { packages: NoticePackage[]; data: NoticesData }) {
  return (
    <ul className="licence-list">
      {packages.map((p) => (
        <li key={`${p.ecosystem}:${p.name}@${p.version}`} className="licence-item">
          <div className="licence-item-head">
            <strong className="licence-name">{p.name}</strong>
            <span className="licence-version">{p.version}</span>
            <span className="licence-badge">{p.license}</span>
          </div>
          {p.copyright && <div className="licence-copyright">{p.copyright}</div>}
          <details className="licence-details">
            <summary>{t('ui.about.licenseDetails')}</summary>
            <pre className="licence-text">{licenceText(data, p.license)}</pre>
          </details>
        </li>
      ))}
    </ul>
  );
}

function LicencesView({ data, error, onBack }: { data: NoticesData | null; error: string | null; onBack(): void }) {
  const direct = data?.packages.filter((p) => p.direct === true) ?? [];
  const transitive = data?.packages.filter((p) => p.direct !== true) ?? [];
  return (
    <>
      <header className="modal-header about-licences-header">
        <button type="button" className="settings-button" aria-label={t('ui.about.backAria')} onClick={onBack}>
          {t('ui.about.back')}
        </button>
        <h2 className="modal-title" aria-live="polite">
          {t('ui.about.licensesTitle')}
        </h2>
      </header>
      <div className="about-licences" role="region" aria-label={t('ui.about.licensesRegion')}>
        <p className="about-licences-intro">{t('ui.about.licensesIntro')}</p>
        {error !== null ? (
          <p className="about-error" role="alert">
            {error}
          </p>
        ) : data === null ? (
          <p className="about-loading">{t('ui.about.licensesLoading')}</p>
        ) : (
          <>
            <PackageList packages={direct} data={data} />
            {transitive.length > 0 && (
              <details className="licence-transitive">
                <summary>{t('ui.about.transitiveDeps', { count: transitive.length })}</summary>
                <PackageList packages={transitive} data={data} />
              </details>
            )}
          </>
        )}
      </div>
    </>
  );
}

function AboutView({ onLicences, onClose }: { onLicences(): void; onClose(): void }) {
  return (
    <>
      <div className="about-top">
        <button type="button" className="icon-button about-close" aria-label={t('ui.about.close')} title={t('ui.about.close')} onClick={onClose}>
          <CloseIcon />
        </button>
      </div>
      <div className="about-body">
        <div className="about-mark" aria-hidden="true">
          <span>/.*/</span>
        </div>
        <h2 className="about-name">{t('ui.about.appName')}</h2>
        <p className="about-version">{t('ui.about.version', { version: APP_VERSION })}</p>
        <p className="about-tagline">{t('ui.about.tagline')}</p>
        <p className="about-copyright">{t('ui.about.copyright')}</p>

        <section className="about-block">
          <h3 className="about-block-title">{t('ui.about.inspiredBy')}</h3>
          <ul className="about-credits">
            {CREDITS.map(([tool, key]) => (
              <li key={tool}>
                <strong>{tool}</strong> — {t(key)}
              </li>
            ))}
          </ul>
        </section>
        <section className="about-block">
          <h3 className="about-block-title">{t('ui.about.privacy')}</h3>
          <ul className="about-privacy">
            {PRIVACY.map((key) => (
              <li key={key}>{t(key, { desktop: isDesktop() })}</li>
            ))}
          </ul>
        </section>
        <button type="button" className="settings-button about-licences-button" aria-label={t('ui.about.openLicensesAria')} onClick={onLicences}>
          {t('ui.about.openLicenses')}
        </button>
      </div>
    </>
  );
}

function AboutDialog({ onClose }: { onClose(): void }) {
  const [view, setView] = useState<'about' | 'licences'>('about');
  const [data, setData] = useState<NoticesData | null>(null);
  const [error, setError] = useState<string | null>(null);
  const requested = useRef(false);
  const live = useRef(true);
  useEffect(
    () => () => {
      live.current = false;
    },
    [],
  );

  function showLicences() {
    setView('licences');
    if (requested.current) return;
    requested.current = true;
    loadNotices().then(
      (loaded) => {
        if (live.current) setData(loaded);
      },
      (err: unknown) => {
        if (!live.current) return;
        setError(err instanceof NoticesNotGenerated ? t('ui.about.licensesMissing') : err instanceof Error ? err.message : String(err));
      },
    );
  }

  return (
    <Modal label={t('ui.about.title')} className="about-card-root" onClose={onClose}>
      {view === 'about' ? (
        <AboutView onLicences={showLicences} onClose={onClose} />
      ) : (
        <LicencesView data={data} error={error} onBack={() => setView('about')} />
      )}
    </Modal>
  );
}

export function AboutBox() {
  const open = useInterfaceStore((s) => s.aboutOpen);
  const closeAbout = useInterfaceStore((s) => s.closeAbout);
  return open ? <AboutDialog onClose={closeAbout} /> : null;
}
