// Under the canvas: the pattern as coloured tokens and one sentence that
// says what it matches. Hovering a token rings the same node on the canvas.
import { memo, useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { lookupMessage as t } from '../../i18n/catalog';
import { flavorInfo } from '../../model/flavors';
import { quantifiedNodeId } from '../../model/tree';
import { useInterfaceStore } from '../../state/store';
import { describeForOverlay } from './describer';
import { patternTokens, type PatternToken } from './patternTokens';

interface Tip {
  text: string;
  x: number;
  y: number;
}

// A token's colours are classes by colour key (canvas.css maps each to its
// theme variables): hundreds of tokens then share a few computed styles
// instead of each resolving a style attribute of its own.
function colourClasses(token: PatternToken): string {
  const fg = token.pill ? token.pill.text : token.color;
  const bg = token.pill ? token.pill.bg : token.bg;
  return `${fg ? ` cp-fg-${fg}` : ''}${bg ? ` cp-bg-${bg}` : ''}`;
}

interface TokenProps {
  token: PatternToken;
  hovered: boolean;
  related: boolean;
  onEnter: (token: PatternToken, el: HTMLElement) => void;
  onLeave: () => void;
}

// A pattern may have hundreds of tokens: moving the pointer over the canvas
// redraws the two whose marks change, not all of them.
const Token = memo(function Token({ token, hovered, related, onEnter, onLeave }: TokenProps) {
  const id = token.nodeId;
  const marks = [token.pill ? 'cp-pill' : '', hovered ? 'is-hovered' : '', related ? 'is-related' : ''].filter(Boolean).join(' ');
  return (
    <span className={`cp-token${colourClasses(token)} ${marks}`} data-node-id={id}
      onPointerEnter={(e) => onEnter(token, e.currentTarget)} onPointerLeave={onLeave}>
      {token.text}
    </span>
  );
});

/**
 * The pattern the overlay shows. The canvas is drawn first: the overlay
 * follows a draw later, so that hundreds of tokens and a long sentence do
 * not hold up the blocks of a large pattern.
 */
function useShownRegex() {
  return useDeferredValue(useInterfaceStore((s) => s.regex));
}

export function ColouredPattern() {
  const { body, flags, flavor } = useShownRegex();
  const hovered = useInterfaceStore((s) => s.hoveredNodeId);
  const related = useInterfaceStore((s) => s.relatedNodeId);
  const tokens = useMemo(() => patternTokens(body, flavor), [body, flavor]);
  const [tip, setTip] = useState<Tip | null>(null);
  const hideTimer = useRef<number | null>(null);

  useEffect(() => () => {
    if (hideTimer.current !== null) window.clearTimeout(hideTimer.current);
  }, []);

  const enter = useCallback((token: PatternToken, el: HTMLElement) => {
    if (!token.nodeId) return;
    const store = useInterfaceStore.getState();
    if (token.pill) store.setHoveredNodeId(token.nodeId, quantifiedNodeId(token.nodeId));
    else store.setHoveredNodeId(token.nodeId);
    if (token.title && token.desc) {
      if (hideTimer.current !== null) window.clearTimeout(hideTimer.current);
      const r = el.getBoundingClientRect();
      setTip({ text: `${token.title}. ${token.desc}`, x: r.left + r.width / 2, y: r.bottom + 6 });
    }
  }, []);
  const leave = useCallback(() => {
    useInterfaceStore.getState().setHoveredNodeId(null);
    if (hideTimer.current !== null) window.clearTimeout(hideTimer.current);
    hideTimer.current = window.setTimeout(() => setTip(null), 50);
  }, []);

  if (body.length === 0) return null;
  const slash = flavorInfo(flavor)?.slash ?? false;

  return (
    <code className="coloured-pattern" aria-label={t('canvas.description.patternLabel')}>
      {slash && <span className="cp-slash">/</span>}
      {tokens.map((token, i) => (
        <Token key={i} token={token} hovered={Boolean(token.nodeId) && token.nodeId === hovered}
          related={Boolean(token.nodeId) && token.nodeId === related} onEnter={enter} onLeave={leave} />
      ))}
      {slash && <span className="cp-slash">/{flags.join('')}</span>}
      {tip && createPortal(
        <div className="cp-tooltip" role="tooltip" style={{ left: tip.x, top: tip.y }}>{tip.text}</div>,
        document.body,
      )}
    </code>
  );
}

/** The overlay's sentence: prefix, the description with a lower-case start, a final full stop. */
export function overlaySentence(description: string): string {
  const trimmed = description.trim();
  const lowered = trimmed.charAt(0).toLowerCase() + trimmed.slice(1);
  const ended = lowered.endsWith('.') ? lowered : `${lowered}.`;
  return `${t('canvas.description.prefix')} ${ended}`;
}

export function DescriptionOverlay() {
  const { body, flags } = useShownRegex();
  const regexString = useInterfaceStore((s) => s.regexString);
  const aiDescription = useInterfaceStore((s) => s.aiDescription);
  const [collapsed, setCollapsed] = useState(false);
  const remembered = useRef({ pattern: regexString, ai: aiDescription });

  useEffect(() => {
    const last = remembered.current;
    if (regexString !== last.pattern) {
      setCollapsed(false);
      // A description written for the previous pattern no longer fits it;
      // one that arrived together with the new pattern does.
      if (aiDescription !== null && aiDescription === last.ai) {
        const store = useInterfaceStore.getState();
        store.setAiDescription(null);
        store.setAiExplanation(null);
        remembered.current = { pattern: regexString, ai: null };
        return;
      }
    }
    remembered.current = { pattern: regexString, ai: aiDescription };
  }, [regexString, aiDescription]);

  const generated = useMemo(() => (aiDescription ? '' : describeForOverlay(body, flags)), [aiDescription, body, flags]);
  if (body.length === 0) return null;
  const sentence = overlaySentence(aiDescription ?? generated);

  if (collapsed) {
    return (
      <section className="description-overlay is-collapsed" aria-label={t('canvas.description.panelLabel')}>
        <span className="description-label">{t('canvas.description.label')}</span>
        <button type="button" className="description-toggle" title={t('canvas.description.show')}
          aria-label={t('canvas.description.show')} onClick={() => setCollapsed(false)}>
          ▴
        </button>
      </section>
    );
  }
  return (
    <section className="description-overlay" aria-label={t('canvas.description.panelLabel')}>
      <div className="description-head">
        <ColouredPattern />
        <button type="button" className="description-toggle" title={t('canvas.description.hide')}
          aria-label={t('canvas.description.hide')} onClick={() => setCollapsed(true)}>
          ▾
        </button>
      </div>
      <div className="description-body">
        <span className="description-label">{t('canvas.description.label')}</span>
        <p className="description-sentence" data-description>{sentence}</p>
      </div>
    </section>
  );
}
