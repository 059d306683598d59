// The Test & Replace panel: sample text, the matches of the current pattern
// in it (highlighted and listed with their groups), and in replace mode a
// replacement built from blocks with its result shown as a difference.
import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { isAuthentic } from '../../evaluation/availability';
import { useReplaceResult, useTestResult, type TestResult } from '../../evaluation/useEvaluation';
import { isNativeFlavor } from '../../evaluation/routing';
import { lookupMessage as t } from '../../i18n/catalog';
import type { DiffSpan, Segment } from '../../model/inPage';
import { matchesWithin, segmentsWithin, type MatchRows } from '../../model/matchRows';
import { asReplaceBlocks, renderReplacement } from '../../model/replacement';
import { useInterfaceStore } from '../../state/store';
import { groupList } from './groups';
import { MatchList } from './MatchList';
import { ReplaceBuilder } from './ReplaceBuilder';
import { ReplacementField } from './ReplacementField';
import { TestTextField } from './TestTextField';
import { TestTextNotice } from './TestTextNotice';
import { sharedLayout } from './windowing';
import { blockedPieces, WindowedText, type BlockedText } from './WindowedText';
import { messageLines } from '../../shell/messageLines';
import './testPanel.css';

function countKey(mode: 'match' | 'replace', loading: boolean, count: number): string {
  const kind = mode === 'match' ? 'Match' : 'Replace';
  const number = count === 1 ? 'One' : 'Many';
  return `ui.test.count${loading ? 'Loading' : ''}${kind}${number}`;
}

/** Whether the flavour's own engine answers rather than an in-process stand-in; until that is known, that it does. */
function useOwnEngine(flavor: string): boolean {
  const [known, setKnown] = useState<{ flavor: string; own: boolean } | null>(null);
  useEffect(() => {
    let current = true;
    if (isNativeFlavor(flavor)) {
      void isAuthentic(flavor).then((own) => {
        if (current) setKnown({ flavor, own });
      });
    }
    return () => {
      current = false;
    };
  }, [flavor]);
  return known?.flavor === flavor ? known.own : true;
}

const matchKind = (seg: Segment) => (seg.isMatch ? (seg.matchIndex ?? 0) : -1);

function drawSegment(seg: Segment, key: number) {
  return seg.isMatch ? (
    <mark key={key} className={`hl${seg.text === '' ? ' hl-empty' : ''} hl-${(seg.matchIndex ?? 0) % 2}`} data-match-index={seg.matchIndex}>
      {seg.text}
    </mark>
  ) : (
    <span key={key}>{seg.text}</span>
  );
}

// The panel draws again on every keystroke, and while a native reply is on
// its way nothing the highlights and the difference show has changed; a
// list drawn again measures its items, which lays the page out at once.
const Highlights = memo(function Highlights({ text, matches }: { text: string; matches: MatchRows }) {
  const layout = useMemo(() => sharedLayout(text), [text]);
  const source = useMemo<BlockedText<Segment>>(() => {
    const { starts } = layout;
    const end = (b: number) => (b + 1 < starts.length ? starts[b + 1] : text.length);
    return {
      layout,
      piecesOf: (b) => segmentsWithin(text, matches, starts[b], end(b), b === starts.length - 1),
      signatureOf: (b) => `${end(b) - starts[b]}:${matchesWithin(matches, starts[b], end(b))}`,
    };
  }, [text, layout, matches]);
  if (text === '') return <div className="test-output test-output-empty">{t('ui.test.highlightsPlaceholder')}</div>;
  return <WindowedText className="test-output" testId="highlights" source={source} kindOf={matchKind} renderPiece={drawSegment} />;
});

const diffKind = (span: DiffSpan) => span.type;

function drawSpan(s: DiffSpan, key: number) {
  return s.type === 'keep' ? (
    <span key={key}>{s.text}</span>
  ) : s.type === 'delete' ? (
    <del key={key} className="diff-delete">{s.text}</del>
  ) : (
    <ins key={key} className="diff-insert">{s.text}</ins>
  );
}

const DiffView = memo(function DiffView({ spans }: { spans: readonly DiffSpan[] }) {
  const source = useMemo(() => blockedPieces(spans), [spans]);
  if (spans.length === 0) return <div className="test-output test-output-empty">{t('ui.test.replaceResultPlaceholder')}</div>;
  return <WindowedText className="test-output" testId="diff" source={source} kindOf={diffKind} renderPiece={drawSpan} />;
});

/**
 * The text the highlights draw and the matches found in it. A native
 * flavour's matches arrive a round trip after the text changed; drawing the
 * new text with the old matches would mark the wrong places and lay the
 * text out twice per keystroke, so until the result for the new text is in
 * the highlights keep the text the shown matches were found in (the count
 * reads as loading meanwhile). Every finished run brings a new result,
 * which is how its arrival is told apart from a draw that only saw the
 * text change. A pattern without a body starts no run: nothing to wait for.
 */
function useMatchedText(text: string, result: TestResult, runs: boolean) {
  const settled = useRef({ text, result });
  const arrived = result !== settled.current.result && !result.loading;
  if (!runs || arrived || text === '') settled.current = { text, result };
  return { text: settled.current.text, matches: settled.current.result.matches };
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
  const ownEngine = useOwnEngine(regex.flavor);
  const groups = useMemo(() => groupList(regex, ownEngine), [regex, ownEngine]);
  const test = useTestResult({ regex, regexString, testText });
  const replace = useReplaceResult({
    regex, regexString, testText, replaceBlocks: storedBlocks, replaceRawOverride, active: testMode === 'replace',
  });

  const replaceMode = testMode === 'replace';
  const native = isNativeFlavor(regex.flavor);
  // An engine that does not list its replacements replaces every match, so
  // the matches of the same pattern in the same text are the count.
  const countFromMatches = replaceMode && replace.count === null;
  const loading = replaceMode ? replace.loading || (countFromMatches && test.loading) : test.loading;
  const count = replaceMode ? (replace.count ?? test.matches.length) : test.matches.length;
  // A count borrowed from the matches is only as good as their run: when that
  // failed, its reason is shown, not a count of none under a replaced text.
  const error = replaceMode ? (replace.error ?? (countFromMatches ? test.error : null)) : test.error;
  const replacementText = replaceRawOverride ?? renderReplacement(blocks, regex.flavor);
  const matched = useMatchedText(testText, test, regex.body.length > 0);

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
        <div className={`test-error${messageLines(error)}`} role="alert">
          {error}
        </div>
      )}

      <label className="test-label" htmlFor="test-input">
        {t('ui.test.input')}
      </label>
      <TestTextField
        text={testText}
        onChange={setTestText}
        placeholder={t('ui.test.inputPlaceholder')}
        ariaLabel={t('ui.test.inputAria')}
      />
      <TestTextNotice />

      {replaceMode && (
        <>
          <span className="test-label">{t('ui.test.replacement')}</span>
          {replacementText !== '' && <ReplacementField text={replacementText} flavor={regex.flavor} groups={groups} />}
          <ReplaceBuilder blocks={blocks} flavor={regex.flavor} groups={groups} />
        </>
      )}

      <div className="test-section-head">
        <span className="test-label">{t(replaceMode ? 'ui.test.result' : 'ui.test.highlights')}</span>
        <span className={`count-badge${!loading && count > 0 ? ' count-badge-active' : ''}`} aria-live="polite">
          {t(countKey(testMode, loading, count), { count })}
        </span>
        {loading && <div className="test-progress" role="progressbar" aria-label={t('ui.test.running')} />}
      </div>

      {replaceMode ? (
        <DiffView spans={replace.diff} />
      ) : (
        <>
          <Highlights text={matched.text} matches={matched.matches} />
          {test.matches.length > 0 && <MatchList matches={test.matches} groups={groups} />}
        </>
      )}
    </div>
  );
}
