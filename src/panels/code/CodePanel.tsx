// The code panel: the current pattern as ready-to-paste code, one tab per
// language, in match or (when replacement blocks exist) replace form.
import { useEffect, useMemo, useState } from 'react';
import { matchSnippets, replaceSnippets, type SnippetMode } from '../../codegen/snippets';
import { lookupMessage as t } from '../../i18n/catalog';
import { isFlavorId, type FlavorId } from '../../model/flavors';
import { asReplaceBlocks } from '../../model/replacement';
import { useInterfaceStore } from '../../state/store';
import { useCopied } from '../test/useCopied';
import './codePanel.css';

/** The tab a flavour selects; "re2" is an older name of the Go flavour. */
export function languageForFlavor(flavor: string): FlavorId {
  if (flavor === 're2') return 'go';
  return isFlavorId(flavor) ? flavor : 'javascript';
}

export function CodePanel() {
  const regexString = useInterfaceStore((s) => s.regexString);
  const flags = useInterfaceStore((s) => s.regex.flags);
  const flavor = useInterfaceStore((s) => s.regex.flavor);
  const testMode = useInterfaceStore((s) => s.testMode);
  const storedBlocks = useInterfaceStore((s) => s.replaceBlocks);
  const blocks = useMemo(() => asReplaceBlocks(storedBlocks), [storedBlocks]);
  useInterfaceStore((s) => s.locale);

  const [language, setLanguage] = useState<FlavorId>(() => languageForFlavor(flavor));
  useEffect(() => setLanguage(languageForFlavor(flavor)), [flavor]);

  const hasBlocks = blocks.length > 0;
  const [mode, setMode] = useState<SnippetMode>(testMode === 'replace' && hasBlocks ? 'replace' : 'match');
  useEffect(() => setMode(testMode === 'replace' && blocks.length > 0 ? 'replace' : 'match'), [testMode, blocks.length]);

  const snippets = useMemo(
    () => (mode === 'replace' && hasBlocks ? replaceSnippets(regexString, flags, blocks) : matchSnippets(regexString, flags)),
    [mode, hasBlocks, regexString, flags, blocks],
  );
  const [copied, copy] = useCopied<'code'>(1500);

  if (regexString === '') {
    return <div className="code-panel code-empty">Build a regex to generate code snippets</div>;
  }

  const current = snippets.find((s) => s.language === language) ?? snippets[0];

  return (
    <div className="code-panel">
      {hasBlocks && (
        <div className="segmented code-mode" role="group">
          {(['match', 'replace'] as const).map((m) => (
            <button
              key={m}
              type="button"
              className={`segmented-btn${mode === m ? ' segmented-btn-on' : ''}`}
              aria-pressed={mode === m}
              onClick={() => setMode(m)}
            >
              {m === 'match' ? 'Match' : 'Replace'}
            </button>
          ))}
        </div>
      )}
      <div className="code-tabs" role="tablist" aria-label="Select language">
        {snippets.map((s) => (
          <button
            key={s.language}
            type="button"
            role="tab"
            id={`code-tab-${s.language}`}
            aria-selected={s.language === current.language}
            className={`code-tab${s.language === current.language ? ' code-tab-on' : ''}`}
            onClick={() => setLanguage(s.language)}
          >
            {s.label}
          </button>
        ))}
      </div>
      <div className="code-card" role="tabpanel" aria-label={`${current.label} code snippet`}>
        <div className="code-card-head">
          <span className="code-card-label">{current.label}</span>
          <button
            type="button"
            className={`code-copy${copied ? ' code-copy-done' : ''}`}
            title={`Copy ${current.label} code snippet`}
            aria-label={`Copy ${current.label} code snippet`}
            onClick={() => void copy('code', current.code)}
          >
            {copied ? t('ui.copy.copied') : t('ui.code.copy')}
          </button>
        </div>
        <pre className="code-block"><code>{current.code}</code></pre>
      </div>
    </div>
  );
}
