// The Import / Export section of the settings overlay: export the library in
// either format, or import a SnippetsLab or VS Code file.
import { useEffect, useRef } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import { abandonLibraryReading, exportLibrary, IMPORT_ACCEPT, importLibraryFile } from '../../library/transfer';
import { useInterfaceStore } from '../../state/store';
import './library.css';

const library = () => useInterfaceStore.getState();

export function ImportExportSection() {
  const input = useRef<HTMLInputElement | null>(null);
  // Closing the overlay abandons a reading it started.
  useEffect(() => () => abandonLibraryReading(), []);
  return (
    <section className="settings-section lib-io" aria-labelledby="settings-io-title">
      <h3 id="settings-io-title" className="settings-section-title">{t('ui.settings.io.title')}</h3>
      <p className="settings-section-desc">{t('ui.settings.io.desc')}</p>
      <div className="lib-io-row">
        <div className="lib-io-text">
          <span className="lib-io-label">{t('ui.settings.io.export')}</span>
          <span className="lib-io-hint">{t('ui.settings.io.exportHint')}</span>
        </div>
        <div className="lib-io-actions">
          <button type="button" className="btn" onClick={() => void exportLibrary('snippetlab', library)}>
            {t('ui.settings.io.exportSnippetlab')}
          </button>
          <button type="button" className="btn" onClick={() => void exportLibrary('vscode', library)}>
            {t('ui.settings.io.exportVscode')}
          </button>
        </div>
      </div>
      <div className="lib-io-row">
        <div className="lib-io-text">
          <span className="lib-io-label">{t('ui.settings.io.import')}</span>
          <span className="lib-io-hint">{t('ui.settings.io.importHint')}</span>
        </div>
        <div className="lib-io-actions">
          <button type="button" className="btn" onClick={() => input.current?.click()}>
            {t('ui.settings.io.importChoose')}
          </button>
          <input
            ref={input}
            type="file"
            accept={IMPORT_ACCEPT}
            hidden
            data-library-import-input
            onChange={(e) => {
              const file = e.target.files?.[0];
              // Cleared so that choosing the same file again imports it again.
              e.target.value = '';
              if (file) void importLibraryFile(file, library);
            }}
          />
        </div>
      </div>
    </section>
  );
}
