// TeX-to-SVG typesetter for the player. Bundled by esbuild into one script that runs inside
// QJSEngine (no DOM, no node): MathJax's lite adaptor stands in for the document.
//
// The SVG is adapted for QtSvg, which draws no nested <svg> and ignores stroke widths given
// as CSS: stretched symbols are turned into transformed groups and table rules get their
// stroke attributes written out.
import {mathjax} from 'mathjax-full/js/mathjax.js';
import {TeX} from 'mathjax-full/js/input/tex.js';
import {SVG} from 'mathjax-full/js/output/svg.js';
import {liteAdaptor} from 'mathjax-full/js/adaptors/liteAdaptor.js';
import {RegisterHTMLHandler} from 'mathjax-full/js/handlers/html.js';
import 'mathjax-full/js/input/tex/base/BaseConfiguration.js';
import 'mathjax-full/js/input/tex/ams/AmsConfiguration.js';
import 'mathjax-full/js/input/tex/newcommand/NewcommandConfiguration.js';
import 'mathjax-full/js/input/tex/boldsymbol/BoldsymbolConfiguration.js';
import 'mathjax-full/js/input/tex/cancel/CancelConfiguration.js';
import 'mathjax-full/js/input/tex/color/ColorConfiguration.js';
import 'mathjax-full/js/input/tex/mathtools/MathtoolsConfiguration.js';
import 'mathjax-full/js/input/tex/cases/CasesConfiguration.js';
import 'mathjax-full/js/input/tex/enclose/EncloseConfiguration.js';
import 'mathjax-full/js/input/tex/gensymb/GensymbConfiguration.js';
import 'mathjax-full/js/input/tex/upgreek/UpgreekConfiguration.js';
import 'mathjax-full/js/input/tex/extpfeil/ExtpfeilConfiguration.js';
import 'mathjax-full/js/input/tex/centernot/CenternotConfiguration.js';
import 'mathjax-full/js/input/tex/braket/BraketConfiguration.js';
import 'mathjax-full/js/input/tex/unicode/UnicodeConfiguration.js';
import 'mathjax-full/js/input/tex/bbox/BboxConfiguration.js';
import 'mathjax-full/js/input/tex/amscd/AmsCdConfiguration.js';
import 'mathjax-full/js/input/tex/verb/VerbConfiguration.js';
import './katex-compat.js';

// textmacros is left out on purpose: it leaks memory on every conversion in this version.
const PACKAGES = ['base', 'ams', 'newcommand', 'boldsymbol', 'cancel', 'color', 'mathtools', 'cases', 'enclose',
                  'gensymb', 'upgreek', 'extpfeil', 'centernot', 'braket', 'unicode', 'bbox', 'amscd', 'verb',
                  'katexcompat'];

const adaptor = liteAdaptor({fontSize: 16});
RegisterHTMLHandler(adaptor);

// Errors are thrown instead of drawn so that the caller can show the plain message.
const tex = new TeX({
    packages: PACKAGES,
    formatError: (jax, err) => { throw err; },
});
const svg = new SVG({fontCache: 'local', mtextFont: 'HarmonyOS Sans', merrorFont: 'HarmonyOS Sans'});
const html = mathjax.document('', {InputJax: tex, OutputJax: svg});

function num(v, d) {
    const n = parseFloat(v);
    return isFinite(n) ? n : d;
}

// A nested <svg> becomes a <g> carrying the translation and scale that its x, y, width,
// height and viewBox imply.
function flattenNestedSvg(node) {
    const vb = (adaptor.getAttribute(node, 'viewBox') || '').trim().split(/[\s,]+/).map(Number);
    const x = num(adaptor.getAttribute(node, 'x'), 0);
    const y = num(adaptor.getAttribute(node, 'y'), 0);
    let transform = `translate(${x},${y})`;
    if (vb.length === 4 && vb.every(isFinite) && vb[2] > 0 && vb[3] > 0) {
        const w = num(adaptor.getAttribute(node, 'width'), vb[2]);
        const h = num(adaptor.getAttribute(node, 'height'), vb[3]);
        let sx = w / vb[2], sy = h / vb[3];
        let dx = 0, dy = 0;
        if ((adaptor.getAttribute(node, 'preserveAspectRatio') || '') !== 'none') {
            const s = Math.min(sx, sy);
            dx = (w - vb[2] * s) / 2;
            dy = (h - vb[3] * s) / 2;
            sx = sy = s;
        }
        transform += ` translate(${dx},${dy}) scale(${sx},${sy}) translate(${-vb[0]},${-vb[1]})`;
    }
    node.kind = 'g';
    for (const name of ['x', 'y', 'width', 'height', 'viewBox', 'preserveAspectRatio', 'overflow']) {
        adaptor.removeAttribute(node, name);
    }
    const old = adaptor.getAttribute(node, 'transform');
    adaptor.setAttribute(node, 'transform', old ? `${old} ${transform}` : transform);
}

// Table rules and frames are styled by MathJax's stylesheet, which never reaches QtSvg.
function writeStrokes(node) {
    const isRule = (node.kind === 'line' && adaptor.getAttribute(node, 'data-line')) ||
                   (node.kind === 'rect' && adaptor.getAttribute(node, 'data-frame'));
    if (isRule) {
        const t = adaptor.getAttribute(node, 'stroke-thickness') || '70';
        adaptor.setAttribute(node, 'stroke-width', t);
        adaptor.setAttribute(node, 'fill', 'none');
        const cls = adaptor.getAttribute(node, 'class') || '';
        if (cls.indexOf('mjx-dashed') >= 0 && !adaptor.getAttribute(node, 'stroke-dasharray')) {
            adaptor.setAttribute(node, 'stroke-dasharray', String(2 * num(t, 70)));
        } else if (cls.indexOf('mjx-dotted') >= 0) {
            adaptor.setAttribute(node, 'stroke-linecap', 'round');
            if (!adaptor.getAttribute(node, 'stroke-dasharray')) {
                adaptor.setAttribute(node, 'stroke-dasharray', '0,' + String(2 * num(t, 70)));
            }
        }
    }
    const style = adaptor.getAttribute(node, 'style');
    if (style && node.kind !== 'svg') {
        const m = /stroke-width\s*:\s*([\d.]+)/.exec(style);
        if (m) adaptor.setAttribute(node, 'stroke-width', m[1]);
    }
}

function adapt(node, isRoot) {
    if (!node || !node.kind || node.kind === '#text' || node.kind === '#comment') return;
    if (node.kind === 'svg' && !isRoot) flattenNestedSvg(node);
    // A zero stroke width is a hairline for QtSvg; text (Chinese inside \text{}) would turn bold.
    if (node.kind === 'text') adaptor.setAttribute(node, 'stroke', 'none');
    writeStrokes(node);
    for (const child of (node.children || [])) adapt(child, false);
}

// Returns {svg, width, height, valign} in ex units (1ex = 8 px at 16 px per em), or {error}.
globalThis.quorinTexToSvg = function (texText, display) {
    try {
        const container = html.convert(String(texText), {display: !!display, em: 16, ex: 8, containerWidth: 80 * 16});
        const root = adaptor.firstChild(container);
        adapt(root, true);
        const style = adaptor.getAttribute(root, 'style') || '';
        const va = /vertical-align\s*:\s*(-?[\d.]+)ex/.exec(style);
        const width = num(adaptor.getAttribute(root, 'width'), 0);
        const height = num(adaptor.getAttribute(root, 'height'), 0);
        return {
            svg: adaptor.outerHTML(root),
            width: width,
            height: height,
            valign: va ? parseFloat(va[1]) : 0,
        };
    } catch (err) {
        const message = (err && err.message) ? String(err.message) : String(err);
        return {error: message};
    }
};
