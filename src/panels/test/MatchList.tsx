// The list of matches: a card per match with its position and, below, one
// row per capture labelled with the group it belongs to.
import { lookupMessage as t } from '../../i18n/catalog';
import type { ShownMatch } from '../../evaluation/useEvaluation';
import { groupLabelAt, matchesAsJson, type GroupEntry } from './groups';
import { useCopied } from './useCopied';

export function MatchList({ matches, groups }: { matches: readonly ShownMatch[]; groups: readonly GroupEntry[] }) {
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
            onClick={() => void copy('plain', matches.map((m) => m.match).join('\n'))}
          >
            {copied === 'plain' ? t('ui.copy.copied') : t('ui.test.copy')}
          </button>
          <button type="button" className="btn btn-small" title={t('ui.test.copyJsonTitle')} onClick={() => void copy('json', matchesAsJson(matches))}>
            {copied === 'json' ? t('ui.copy.copied') : t('ui.test.json')}
          </button>
        </div>
      </div>
      <ol className="match-cards">
        {matches.map((m, i) => (
          <li key={i} className="match-card">
            <div className="match-card-head">
              <span className="match-number">{t('ui.test.match', { n: i + 1 })}</span>
              <span className="match-value">
                {m.match === '' ? <em className="match-empty">{t('ui.test.empty')}</em> : m.match}
              </span>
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
        ))}
      </ol>
    </section>
  );
}
