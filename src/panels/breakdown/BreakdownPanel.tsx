// The breakdown panel: the pattern as a tree of constructs. Hovering a row
// highlights its node everywhere, a click selects it in place, a
// double-click opens its help topic.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { currentCatalogs, formatMessage, lookupMessage as t } from '../../i18n/catalog';
import { isQuantifierId } from '../../model/tree';
import { useInterfaceStore } from '../../state/store';
import { buildBreakdown, helpTopicForItem, type BreakdownItem } from './buildBreakdown';
import './breakdownPanel.css';

const english = (key: string, values?: Record<string, string | number>) => formatMessage(currentCatalogs, 'en', key, values);
const WRAPPER_COLORS = new Set(['group', 'class', 'choice', 'lookaround']);

const isQuantifier = (item: BreakdownItem) => isQuantifierId(item.nodeId);
const separatorChoice = (item: BreakdownItem) => {
  const m = /^(.*):sep\d+$/.exec(item.nodeId);
  return m ? m[1] : null;
};
/** The node the row stands for when marking it hovered, related or selected. */
const markId = (item: BreakdownItem) => separatorChoice(item) ?? item.nodeId;

function collapsible(item: BreakdownItem): boolean {
  const children = item.children ?? [];
  return children.length > 0 && !(children.length === 1 && isQuantifier(children[0]));
}

function Row({ item, nested }: { item: BreakdownItem; nested: boolean }) {
  const hovered = useInterfaceStore((s) => s.hoveredNodeId);
  const related = useInterfaceStore((s) => s.relatedNodeId);
  const selected = useInterfaceStore((s) => s.selectedId);
  const [open, setOpen] = useState(true);
  const canCollapse = collapsible(item);
  const plainId = !item.nodeId.includes(':');
  const interactive = canCollapse || plainId;
  const id = markId(item);
  const isHovered = id === hovered;
  const showLong = isHovered || !item.shortDescription;

  function activate() {
    if (canCollapse) setOpen((o) => !o);
    if (plainId) useInterfaceStore.getState().selectInPlace(item.nodeId);
  }
  function onKeyDown(event: KeyboardEvent) {
    if (!interactive) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      activate();
    }
  }
  function onPointerEnter() {
    const store = useInterfaceStore.getState();
    if (isQuantifier(item)) store.setHoveredNodeId(item.nodeId, item.nodeId.slice(0, -2));
    else store.setHoveredNodeId(id);
  }

  const wrapper = item.color !== undefined && WRAPPER_COLORS.has(item.color);
  const colorStyle = item.color ? ({ '--bd-fg': `var(--pill-fg-${item.color})`, '--bd-bg': `var(--pill-bg-${item.color})` } as React.CSSProperties) : undefined;
  const children = item.children ?? [];
  const classes = [
    'bd-row',
    nested && !item.color ? 'bd-child' : '',
    isHovered ? 'bd-hovered' : '',
    id === related ? 'bd-related' : '',
    id === selected ? 'bd-selected' : '',
  ].filter(Boolean).join(' ');

  const row = (
    <div
      className={classes}
      data-node-id={item.nodeId}
      role={interactive ? 'button' : undefined}
      tabIndex={interactive ? 0 : undefined}
      aria-expanded={canCollapse ? open : undefined}
      title={item.shortDescription ? item.description : undefined}
      onClick={(e) => {
        e.stopPropagation();
        if (interactive) activate();
      }}
      onDoubleClick={(e) => {
        e.stopPropagation();
        useInterfaceStore.getState().openHelpSection(helpTopicForItem(item));
      }}
      onKeyDown={onKeyDown}
      onPointerEnter={onPointerEnter}
    >
      <span className={`bd-chevron${canCollapse ? '' : ' bd-chevron-none'}${open ? ' bd-chevron-open' : ''}`} aria-hidden="true">
        {canCollapse ? '›' : ''}
      </span>
      {item.token !== '' && (
        <code className={`bd-token${item.color === 'quantifier' ? ' bd-token-quantifier' : ''}`} style={colorStyle}>
          {item.token}
        </code>
      )}
      <span className="bd-text">
        <span className="bd-label">{item.label}.</span>{' '}
        <span className="bd-desc">{showLong ? item.description : item.shortDescription}</span>
      </span>
    </div>
  );

  if (children.length === 0) return row;
  const inner = open && (
    <div className="bd-children">
      {children.map((child, i) => (
        <Row key={`${child.nodeId}-${i}`} item={child} nested />
      ))}
      {item.closingToken && (
        <div className="bd-closing">
          <code className="bd-token" style={colorStyle}>{item.closingToken}</code>
        </div>
      )}
    </div>
  );
  return (
    <div className={wrapper ? 'bd-wrapper' : 'bd-group'} style={colorStyle} data-color={item.color}>
      {row}
      {inner}
    </div>
  );
}

export function BreakdownPanel() {
  const body = useInterfaceStore((s) => s.regex.body);
  const regexString = useInterfaceStore((s) => s.regexString);
  const aiDescription = useInterfaceStore((s) => s.aiDescription);
  const aiExplanation = useInterfaceStore((s) => s.aiExplanation);
  const locale = useInterfaceStore((s) => s.locale);
  const items = useMemo(() => buildBreakdown(body, t, english), [body, locale]); // eslint-disable-line react-hooks/exhaustive-deps

  // A description that was already there before the pattern changed belongs
  // to the old pattern; one that arrives with the new pattern stays.
  const last = useRef({ regexString, aiDescription });
  useEffect(() => {
    const before = last.current;
    if (regexString !== before.regexString && aiDescription !== null && aiDescription === before.aiDescription) {
      const store = useInterfaceStore.getState();
      store.setAiDescription(null);
      store.setAiExplanation(null);
      last.current = { regexString, aiDescription: null };
      return;
    }
    last.current = { regexString, aiDescription };
  }, [regexString, aiDescription]);

  if (body.length === 0) return <div className="bd-panel" />;
  return (
    <div className="bd-panel">
      {aiExplanation && <div className="bd-ai">{aiExplanation}</div>}
      <p className="bd-hint">{t('canvas.breakdown.hint')}</p>
      <div className="bd-tree" onPointerLeave={() => useInterfaceStore.getState().setHoveredNodeId(null)}>
        {items.map((item, i) => (
          <Row key={`${item.nodeId}-${i}`} item={item} nested={false} />
        ))}
      </div>
    </div>
  );
}
