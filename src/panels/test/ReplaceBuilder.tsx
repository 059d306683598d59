// Builds the replacement from blocks: the row of block pills, a bar of the
// match and its groups, and a bar of text pieces. A pill marked as the
// target (double-click, Enter or Space) is replaced by the next block
// inserted instead of that block being appended.
import { useDraggable, useDroppable } from '@dnd-kit/core';
import { useEffect, useState, type KeyboardEvent, type ReactNode } from 'react';
import { lookupMessage as t } from '../../i18n/catalog';
import { canWrite, hasPrePostMatch, hasWholeMatch, supportsCaseFor, syntaxFor, type CaseKind, type ReplaceBlock } from '../../model/replacement';
import { useInterfaceStore } from '../../state/store';
import { blockColour, blockLabel, unescapeLiteral, type GroupEntry } from './groups';

const SEPARATORS: { text: string; shown: string; titleKey?: string }[] = [
  { text: ' ', shown: '␣', titleKey: 'ui.replace.sep.space' },
  { text: '-', shown: '-' },
  { text: '/', shown: '/' },
  { text: ', ', shown: ', ' },
  { text: ': ', shown: ': ' },
  { text: '.', shown: '.' },
  { text: '\n', shown: '↵', titleKey: 'ui.replace.sep.lf' },
  { text: '\r', shown: 'CR', titleKey: 'ui.replace.sep.cr' },
  { text: '\r\n', shown: 'CRLF', titleKey: 'ui.replace.sep.crlf' },
  { text: '\t', shown: '⇥', titleKey: 'ui.replace.sep.tab' },
];

const CASES: { kind: CaseKind; letter: string; titleKey: string }[] = [
  { kind: 'upper', letter: 'U', titleKey: 'ui.replace.transformUpper' },
  { kind: 'lower', letter: 'l', titleKey: 'ui.replace.transformLower' },
  { kind: 'capitalize', letter: 'C', titleKey: 'ui.replace.transformCapitalize' },
];

interface Props {
  blocks: readonly ReplaceBlock[];
  flavor: string;
  groups: readonly GroupEntry[];
}

/** A place between pills where a dragged pill can be dropped. */
function InsertZone({ index }: { index: number }) {
  const { setNodeRef, isOver } = useDroppable({
    id: `insert-replace-${index}`,
    data: { isReplaceDropZone: true, insertIdx: index },
  });
  return <span ref={setNodeRef} className={`insert-zone${isOver ? ' is-over' : ''}`} data-insert-zone={`insert-replace-${index}`} />;
}

/** A pill of the block row, draggable within the window's one drag-and-drop context. */
function BlockPill({ index, label, className, title, target, onToggle, onKey, children }: {
  index: number; label: string; className: string; title: string; target: boolean;
  onToggle(): void; onKey(e: KeyboardEvent<HTMLSpanElement>): void; children: ReactNode;
}) {
  const { setNodeRef, attributes, listeners, isDragging } = useDraggable({
    id: `replace-block-${index}`,
    data: { isReplaceBlockSort: true, blockIdx: index, label },
  });
  return (
    <span
      ref={setNodeRef}
      {...attributes}
      {...listeners}
      className={`${className}${isDragging ? ' is-dragging' : ''}`}
      data-draggable-id={`replace-block-${index}`}
      role="button"
      tabIndex={0}
      aria-pressed={target}
      title={title}
      onDoubleClick={onToggle}
      onKeyDown={onKey}
    >
      {children}
    </span>
  );
}

export function ReplaceBuilder({ blocks, flavor, groups }: Props) {
  const [target, setTarget] = useState<number | null>(null);
  const [custom, setCustom] = useState('');
  const caseButtons = supportsCaseFor(flavor);
  const syntax = syntaxFor(flavor);
  const wholeMatch = hasWholeMatch(flavor);
  const activeTarget = target !== null && target < blocks.length ? target : null;

  useEffect(() => {
    if (activeTarget === null) return;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === 'Escape') setTarget(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [activeTarget]);

  const store = (next: ReplaceBlock[]) => useInterfaceStore.getState().setReplaceBlocks(next);

  function insert(block: ReplaceBlock) {
    if (activeTarget !== null) {
      store(blocks.map((b, i) => (i === activeTarget ? block : b)));
      setTarget(null);
    } else {
      store([...blocks, block]);
    }
  }

  function remove(index: number) {
    store(blocks.filter((_, i) => i !== index));
    if (activeTarget !== null && activeTarget >= blocks.length - 1) setTarget(null);
  }

  function setCase(index: number, kind: CaseKind) {
    const b = blocks[index];
    const next: ReplaceBlock = b.type === 'transform' ? { ...b, kind } : { type: 'transform', kind, child: b };
    store(blocks.map((x, i) => (i === index ? next : x)));
  }

  function resetCase(index: number) {
    const b = blocks[index];
    if (b.type === 'transform') store(blocks.map((x, i) => (i === index ? b.child : x)));
  }

  function toggleTarget(index: number) {
    setTarget((t0) => (t0 === index ? null : index));
  }

  function addCustom() {
    if (custom === '') return;
    insert({ type: 'literal', text: unescapeLiteral(custom) });
    setCustom('');
  }

  function onPillKey(event: KeyboardEvent<HTMLSpanElement>, index: number) {
    if (event.target !== event.currentTarget) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      toggleTarget(index);
    }
  }

  return (
    <div className="replace-builder">
      <div className="block-row">
        {blocks.length === 0 && <span className="block-row-placeholder">{t('ui.replace.placeholder')}</span>}
        {blocks.length > 0 && <InsertZone index={0} />}
        {blocks.map((block, i) => {
          const colour = blockColour(block);
          const transform = block.type === 'transform' ? block.kind : null;
          const label = blockLabel(block, groups);
          // A block left from another flavour that this one cannot write is kept, and marked.
          const written = canWrite(block, syntax);
          return (
            <span key={i} className="block-pill-wrap">
              <BlockPill
                index={i}
                label={label}
                className={`block-pill${colour === null ? ' block-pill-plain' : ` group-colour-${colour}`}${activeTarget === i ? ' block-pill-target' : ''}${written ? '' : ' block-pill-unwritten'}`}
                title={written ? t('ui.replace.pillTitle') : `${t('ui.replace.pillUnwritten')}. ${t('ui.replace.pillTitle')}`}
                target={activeTarget === i}
                onToggle={() => toggleTarget(i)}
                onKey={(e) => onPillKey(e, i)}
              >
                <span className="block-pill-label">{label}</span>
                {caseButtons && block.type !== 'literal' && (
                  <span className="block-case" data-no-dnd>
                    {CASES.map((c) => (
                      <button
                        key={c.kind}
                        type="button"
                        className={`block-case-btn${transform === c.kind ? ' block-case-on' : ''}`}
                        title={t(c.titleKey)}
                        aria-label={t(c.titleKey)}
                        aria-pressed={transform === c.kind}
                        onClick={() => setCase(i, c.kind)}
                      >
                        {c.letter}
                      </button>
                    ))}
                    {transform && (
                      <button
                        type="button"
                        className="block-case-btn"
                        title={t('ui.replace.transformReset')}
                        aria-label={t('ui.replace.transformReset')}
                        onClick={() => resetCase(i)}
                      >
                        ↺
                      </button>
                    )}
                  </span>
                )}
                <button
                  type="button"
                  className="block-remove"
                  title={t('ui.replace.removeBlock')}
                  aria-label={t('ui.replace.removeBlock')}
                  data-no-dnd
                  onClick={() => remove(i)}
                >
                  ×
                </button>
              </BlockPill>
              <InsertZone index={i + 1} />
            </span>
          );
        })}
      </div>

      <div className="replace-bar">
        <span className="replace-bar-label">{t('ui.replace.groupsLabel')}</span>
        <button
          type="button"
          className="bar-pill group-colour-0"
          title={t(wholeMatch ? 'ui.replace.matchTitle' : 'ui.replace.matchMissing')}
          disabled={!wholeMatch}
          onClick={() => insert({ type: 'wholeMatch' })}
        >
          {t('ui.replace.match')}
        </button>
        {hasPrePostMatch(flavor) && (
          <>
            <button type="button" className="bar-pill bar-pill-plain" title={t('ui.replace.beforeTitle')} onClick={() => insert({ type: 'preMatch' })}>
              {t('ui.replace.before')}
            </button>
            <button type="button" className="bar-pill bar-pill-plain" title={t('ui.replace.afterTitle')} onClick={() => insert({ type: 'postMatch' })}>
              {t('ui.replace.after')}
            </button>
          </>
        )}
        {groups.map((g) => (
          <button
            key={g.index}
            type="button"
            className={`bar-pill group-colour-${(g.index - 1) % 8}`}
            title={t('ui.replace.insertGroupTitle', { label: g.label })}
            onClick={() => insert({ type: 'group', index: g.index, name: g.name })}
          >
            {g.label}
          </button>
        ))}
      </div>

      <div className="replace-bar">
        <span className="replace-bar-label">{t('ui.replace.textLabel')}</span>
        {SEPARATORS.map((s) => (
          <button
            key={s.shown}
            type="button"
            className="bar-pill bar-pill-plain bar-pill-mono"
            title={s.titleKey ? t(s.titleKey) : undefined}
            aria-label={s.titleKey ? t(s.titleKey) : undefined}
            onClick={() => insert({ type: 'literal', text: s.text })}
          >
            {s.shown}
          </button>
        ))}
        <span className="custom-literal">
          <input
            id="replace-custom-literal"
            value={custom}
            spellCheck={false}
            placeholder={t('ui.replace.customPlaceholder')}
            onChange={(e) => setCustom(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                addCustom();
              }
            }}
          />
          <button type="button" className="custom-literal-add" title={t('ui.replace.customAddTitle')} aria-label={t('ui.replace.customAddTitle')} onClick={addCustom}>
            +
          </button>
        </span>
      </div>
    </div>
  );
}
