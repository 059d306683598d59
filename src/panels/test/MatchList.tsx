// The list of matches: a card per match with its position and, below, one
// row per capture labelled with the group it belongs to. Only the cards in
// view are in the page, and only their matches are made into objects; the
// copy buttons still take every match.
import { memo } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import type { ShownMatch } from '../../evaluation/useEvaluation';
import { rowsToArray, type MatchRows } from '../../model/matchRows';
import { groupLabelAt, matchesAsJson, type GroupEntry } from './groups';
import { useCopied } from './useCopied';
import { Windowed } from './Windowed';

interface CardProps {
  match: ShownMatch;
  n: number;
  setSize: number;
  groups: readonly GroupEntry[];
}

function sameCaptures(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((c, i) => c === b[i]);
}

function sameCard(a: CardProps, b: CardProps): boolean {
  if (a.n !== b.n || a.setSize !== b.setSize || a.groups !== b.groups) return false;
  const x = a.match;
  const y = b.match;
  if (x === y) return true;
  const xGroups = Object.keys(x.groups);
  return (
    x.match === y.match &&
    x.index === y.index &&
    sameCaptures(x.captures, y.captures) &&
    xGroups.length === Object.keys(y.groups).length &&
    xGroups.every((k) => x.groups[k] === y.groups[k])
  );
}

const MatchCard = memo(function MatchCard({ match: m, n, setSize, groups }: CardProps) {
  return (
    <li className="match-card" aria-setsize={setSize} aria-posinset={n}>
      <div className="match-card-head">
        <span className="match-number">{t('ui.test.match', { n })}</span>
        <span className="match-value">{m.match === '' ? <em className="match-empty">{t('ui.test.empty')}</em> : m.match}</span>
        <span className="match-position">{`${m.index}–${m.index + m.match.length}`}</span>
      </div>
      {(m.captures.length > 0 || Object.keys(m.groups).length > 0) && (
        <ul className="capture-rows">
          {m.captures.map((capture, c) => (
            <li key={c} className="capture-row">
              <span className={`group-pill group-colour-${c % 8}`}>{groupLabelAt(groups, c + 1)}</span>
              <span className="capture-value">
                {capture === '' ? <em className="match-empty">{t('ui.test.emptyCapture')}</em> : capture}
              </span>
            </li>
          ))}
        </ul>
      )}
    </li>
  );
}, sameCard);

/** A card's height before it is drawn: its head, and its capture rows when it has any. */
function cardEstimate(captures: number): number {
  return 38 + (captures > 0 ? 17 + 24 * captures : 0);
}

export const MatchList = memo(function MatchList({ matches, groups }: { matches: MatchRows; groups: readonly GroupEntry[] }) {
  const [copied, copy] = useCopied<'plain' | 'json'>(1500);
  return (
    <section className="match-list" aria-label={t('ui.test.matches')}>
      <div className="test-section-head">
        <h3 className="test-label">{t('ui.test.matches')}</h3>
        <div className="test-head-actions">
          <button
            type="button"
            className="btn btn-small"
            title={t('ui.test.copyMatchesTitle')}
            onClick={() => void copy('plain', rowsToArray(matches).map((m) => m.match).join('\n'))}
          >
            {copied === 'plain' ? t('ui.copy.copied') : t('ui.test.copy')}
          </button>
          <button type="button" className="btn btn-small" title={t('ui.test.copyJsonTitle')} onClick={() => void copy('json', matchesAsJson(rowsToArray(matches)))}>
            {copied === 'json' ? t('ui.copy.copied') : t('ui.test.json')}
          </button>
        </div>
      </div>
      <Windowed
        as="ol"
        className="match-cards"
        count={matches.length}
        estimate={(i) => cardEstimate(matches.captureCount(i))}
        focusable
        signature={(i) => `${matches.end(i) - matches.start(i)}:${matches.textLength(i)}:${matches.captureCount(i)}`}
        renderItem={(i) => <MatchCard key={i} match={matches.at(i)} n={i + 1} setSize={matches.length} groups={groups} />}
      />
    </section>
  );
});
