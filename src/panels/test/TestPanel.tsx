// The Test & Replace panel: sample text, the matches of the current pattern
// in it (highlighted and listed with their groups), and in replace mode a
// replacement built from blocks with its result shown as a difference.
import { useMemo } from 'react';
import { useReplaceResult, useTestResult } from '../../evaluation/useEvaluation';
import { isNativeFlavor } from '../../evaluation/routing';
import { lookupMessage as t } from '../../i18n/catalog';
import { highlightSegments, type DiffSpan } from '../../model/inPage';
import { asReplaceBlocks, renderReplacement } from '../../model/replacement';
import { useInterfaceStore } from '../../state/store';
import { groupList } from './groups';
import { MatchList } from './MatchList';
import { ReplaceBuilder } from './ReplaceBuilder';
import { ReplacementField } from './ReplacementField';
import { TestTextNotice } from './TestTextNotice';
import './testPanel.css';

function countKey(mode: 'match' | 'replace', loading: boolean, count: number): string {
  const kind = mode === 'match' ? 'Match' : 'Replace';
  const number = count === 1 ? 'One' : 'Many';
  return `ui.test.count${loading ? 'Loading' : ''}${kind}${number}`;
}

function Highlights({ text, matches }: { text: string; matches: readonly { match: string; index: number }[] }) {
  if (text === '') return <div className="test-output test-output-empty">{t('ui.test.highlightsPlaceholder')}</div>;
  return (
    <div className="test-output" data-testid="highlights">
      {highlightSegments(text, matches).map((seg, i) =>
        seg.isMatch ? (
          <mark key={i} className={`hl${seg.text === '' ? ' hl-empty' : ''} hl-${(seg.matchIndex ?? 0) % 2}`} data-match-index={seg.matchIndex}>
            {seg.text}
          </mark>
        ) : (
          <span key={i}>{seg.text}</span>
        ),
      )}
    </div>
  );
}

function DiffView({ spans }: { spans: readonly DiffSpan[] }) {
  if (spans.length === 0) return <div className="test-output test-output-empty">{t('ui.test.replaceResultPlaceholder')}</div>;
  return (
    <div className="test-output" data-testid="diff">
      {spans.map((s, i) =>
        s.type === 'keep' ? (
          <span key={i}>{s.text}</span>
        ) : s.type === 'delete' ? (
          <del key={i} className="diff-delete">{s.text}</del>
        ) : (
          <ins key={i} className="diff-insert">{s.text}</ins>
        ),
      )}
    </div>
  );
}

export function TestPanel() {
  const regex = useInterfaceStore((s) => s.regex);
  const regexString = useInterfaceStore((s) => s.regexString);
  const testText = useInterfaceStore((s) => s.testText);
  const testMode = useInterfaceStore((s) => s.testMode);
  const storedBlocks = useInterfaceStore((s) => s.replaceBlocks);
  const replaceRawOverride = useInterfaceStore((s) => s.replaceRawOverride);
  const setTestText = useInterfaceStore((s) => s.setTestText);
  const setTestMode = useInterfaceStore((s) => s.setTestMode);

  const blocks = useMemo(() => asReplaceBlocks(storedBlocks), [storedBlocks]);
  const groups = useMemo(() => groupList(regex), [regex]);
  const test = useTestResult({ regex, regexString, testText });
  const replace = useReplaceResult({
    regex, regexString, testText, replaceBlocks: storedBlocks, replaceRawOverride, active: testMode === 'replace',
  });

  const replaceMode = testMode === 'replace';
  const native = isNativeFlavor(regex.flavor);
  // An engine that does not list its replacements replaces every match, so
  // the matches of the same pattern in the same text are the count.
  const countFromMatches = replaceMode && replace.count === null;
  const loading = native && (replaceMode ? replace.loading || (countFromMatches && test.loading) : test.loading);
  const count = replaceMode ? (replace.count ?? test.matches.length) : test.matches.length;
  const error = replaceMode ? replace.error : test.error;
  const replacementText = replaceRawOverride ?? renderReplacement(blocks, regex.flavor);

  return (
    <div className="test-panel">
      <div className="segmented" role="group" aria-label={t('ui.test.modeAria')}>
        {(['match', 'replace'] as const).map((mode) => (
          <button
            key={mode}
            type="button"
            className={`segmented-btn${testMode === mode ? ' segmented-btn-on' : ''}`}
            aria-pressed={testMode === mode}
            onClick={() => setTestMode(mode)}
          >
            {t(mode === 'match' ? 'ui.test.modeMatch' : 'ui.test.modeReplace')}
          </button>
        ))}
      </div>

      {native && error !== null && (
        <div className="test-error" role="alert">
          {error}
        </div>
      )}

      <label className="test-label" htmlFor="test-input">
        {t('ui.test.input')}
      </label>
      <textarea
        id="test-input"
        className="test-input"
        value={testText}
        placeholder={t('ui.test.inputPlaceholder')}
        aria-label={t('ui.test.inputAria')}
        autoCorrect="off"
        autoCapitalize="off"
        spellCheck={false}
        onChange={(e) => setTestText(e.target.value)}
      />
      <TestTextNotice />

      {replaceMode && (
        <>
          <span className="test-label">{t('ui.test.replacement')}</span>
          {replacementText !== '' && <ReplacementField text={replacementText} flavor={regex.flavor} />}
          <ReplaceBuilder blocks={blocks} flavor={regex.flavor} groups={groups} />
        </>
      )}

      <div className="test-section-head">
        <span className="test-label">{t(replaceMode ? 'ui.test.result' : 'ui.test.highlights')}</span>
        <span className={`count-badge${!loading && count > 0 ? ' count-badge-active' : ''}`} aria-live="polite">
          {t(countKey(testMode, loading, count), { count })}
        </span>
      </div>

      {replaceMode ? (
        <DiffView spans={replace.diff} />
      ) : (
        <>
          <Highlights text={testText} matches={test.matches} />
          {test.matches.length > 0 && <MatchList matches={test.matches} groups={groups} />}
        </>
      )}
    </div>
  );
}
