// Commands that KaTeX accepts and MathJax does not know, so that TeX written for the web
// typesets here instead of showing an error. Most are other names for MathJax commands;
// the rest are small methods built from MathJax's own (accents, under/over marks, \char).
//
// Left out on purpose: \includegraphics (a formula never fetches pictures), \reflectbox
// (QtSvg cannot mirror text the way the output would need), \expandafter and \futurelet
// (TeX expansion order that MathJax's parser does not model).
import {Configuration} from 'mathjax-full/js/input/tex/Configuration.js';
import {CommandMap, CharacterMap, DelimiterMap, EnvironmentMap} from 'mathjax-full/js/input/tex/SymbolMap.js';
import BaseMethods from 'mathjax-full/js/input/tex/base/BaseMethods.js';
import ParseMethods from 'mathjax-full/js/input/tex/ParseMethods.js';
import ParseUtil from 'mathjax-full/js/input/tex/ParseUtil.js';
import NodeUtil from 'mathjax-full/js/input/tex/NodeUtil.js';
import TexError from 'mathjax-full/js/input/tex/TexError.js';
import {TEXCLASS} from 'mathjax-full/js/core/MmlTree/MmlNode.js';

const Methods = {
    Macro: BaseMethods.Macro,
    Accent: BaseMethods.Accent,
    SetSize: BaseMethods.SetSize,
    Array: BaseMethods.Array,

    // A stretchy mark over or under the argument (MathJax picks the side from the name).
    Mark(parser, name, c, pos) {
        const mo = parser.create('token', 'mo', {stretchy: true, accent: true}, NodeUtil.createEntity(c));
        const base = parser.ParseArg(name);
        parser.Push(ParseUtil.underOver(parser, base, mo, pos, false));
    },

    // \char with a decimal, "hex, 'octal or `character code.
    Char(parser, name) {
        const s = parser.string;
        let i = parser.i;
        while (s.charAt(i) === ' ') ++i;
        let code = NaN;
        const radix = {'"': 16, "'": 8}[s.charAt(i)] || 10;
        if (s.charAt(i) === '`') {
            i += s.charAt(i + 1) === '\\' ? 2 : 1;
            code = s.codePointAt(i);
            i += code > 0xFFFF ? 2 : 1;
        } else {
            if (radix !== 10) ++i;
            const digits = (radix === 16 ? /^[0-9A-Fa-f]+/ : radix === 8 ? /^[0-7]+/ : /^[0-9]+/).exec(s.slice(i));
            if (digits) {
                code = parseInt(digits[0], radix);
                i += digits[0].length;
            }
        }
        if (!(code >= 0 && code <= 0x10FFFF)) throw new TexError('InvalidNumber', 'Invalid number in %1', name);
        parser.i = i;
        parser.Push(parser.create('token', 'mi', {mathvariant: 'normal'}, String.fromCodePoint(code)));
    },
};

// Other names for commands MathJax has: [name, replacement, argument count].
const MACROS = [
    // Capital Greek letters that look Latin.
    ...[['Alpha', 'A'], ['Beta', 'B'], ['Epsilon', 'E'], ['Zeta', 'Z'], ['Eta', 'H'], ['Iota', 'I'], ['Kappa', 'K'],
        ['Mu', 'M'], ['Nu', 'N'], ['Omicron', 'O'], ['Rho', 'P'], ['Tau', 'T'], ['Chi', 'X']]
        .map(([n, l]) => [n, `\\mathrm{${l}}`, 0]),
    // Names taken from HTML entities and from texvc.
    ['alef', '\\aleph'], ['alefsym', '\\aleph'], ['bull', '\\bullet'], ['clubs', '\\clubsuit'],
    ['diamonds', '\\diamondsuit'], ['hearts', '\\heartsuit'], ['spades', '\\spadesuit'],
    ['cnums', '\\mathbb{C}'], ['Complex', '\\mathbb{C}'], ['N', '\\mathbb{N}'], ['natnums', '\\mathbb{N}'],
    ['R', '\\mathbb{R}'], ['Reals', '\\mathbb{R}'], ['reals', '\\mathbb{R}'], ['Z', '\\mathbb{Z}'],
    ['real', '\\Re'], ['image', '\\Im'], ['weierp', '\\wp'], ['dag', '\\dagger'], ['ddag', '\\ddagger'],
    ['Dagger', '\\ddagger'], ['darr', '\\downarrow'], ['dArr', '\\Downarrow'], ['Darr', '\\Downarrow'],
    ['uarr', '\\uparrow'], ['uArr', '\\Uparrow'], ['Uarr', '\\Uparrow'], ['larr', '\\leftarrow'],
    ['lArr', '\\Leftarrow'], ['Larr', '\\Leftarrow'], ['rarr', '\\rightarrow'], ['rArr', '\\Rightarrow'],
    ['Rarr', '\\Rightarrow'], ['harr', '\\leftrightarrow'], ['hArr', '\\Leftrightarrow'],
    ['Harr', '\\Leftrightarrow'], ['lrarr', '\\leftrightarrow'], ['lrArr', '\\Leftrightarrow'],
    ['Lrarr', '\\Leftrightarrow'], ['exist', '\\exists'], ['infin', '\\infty'], ['isin', '\\in'],
    ['notni', '\\not\\ni'], ['plusmn', '\\pm'], ['sdot', '\\cdot'], ['sect', '\\S'], ['sub', '\\subset'],
    ['sube', '\\subseteq'], ['supe', '\\supseteq'], ['thetasym', '\\vartheta'], ['varvdots', '\\vdots'],
    ['mathellipsis', '\\ldots'], ['dotsx', '\\ldots'],
    // Operator names used in Russian and French texts, and two with limits.
    ...['arcctg', 'arctg', 'ch', 'cosec', 'cotg', 'ctg', 'cth', 'sh', 'tg']
        .map((n) => [n, `\\operatorname{${n}}`, 0]),
    ['argmax', '\\operatorname*{arg\\,max}'], ['argmin', '\\operatorname*{arg\\,min}'],
    ['plim', '\\operatorname*{plim}'], ['operatornamewithlimits', '\\operatorname*{#1}', 1],
    // colonequals names for the mathtools colons.
    ['vcentcolon', '\\mathrel{\\mathop{:}}'], ['ratio', '\\vcentcolon'], ['coloncolon', '\\dblcolon'],
    ['colonequals', '\\coloneqq'], ['coloncolonequals', '\\Coloneqq'], ['equalscolon', '\\eqqcolon'],
    ['equalscoloncolon', '\\Eqqcolon'], ['colonminus', '\\coloneq'], ['coloncolonminus', '\\Coloneq'],
    ['minuscolon', '\\eqcolon'], ['minuscoloncolon', '\\Eqcolon'], ['coloncolonapprox', '\\Colonapprox'],
    ['coloncolonsim', '\\Colonsim'], ['simcolon', '\\mathrel{\\sim\\mkern-1.2mu\\vcentcolon}'],
    ['simcoloncolon', '\\mathrel{\\sim\\mkern-1.2mu\\dblcolon}'],
    ['approxcolon', '\\mathrel{\\approx\\mkern-1.2mu\\vcentcolon}'],
    ['approxcoloncolon', '\\mathrel{\\approx\\mkern-1.2mu\\dblcolon}'],
    // Spacing, breaking and markers that draw nothing here.
    ['enskip', '\\kern.5em'], ['medspace', '\\:'], ['thickspace', '\\;'], ['allowbreak', ''], ['nobreak', ''],
    ['relax', ''], ['empty', ''], ['DOTSB', ''], ['DOTSI', ''], ['DOTSX', ''], ['global', ''], ['long', ''],
    ['noexpand', ''], ['bgroup', '{'], ['egroup', '}'], ['tmspace', '\\mskip#1#2', 3], ['message', '', 1],
    ['errmessage', '', 1], ['show', '', 1],
    ['gdef', '\\def'], ['edef', '\\def'], ['xdef', '\\def'], ['providecommand', '\\newcommand'],
    ['TextOrMath', '#2', 2],
    // Fonts, boxes and decorations.
    ['bm', '\\boldsymbol{#1}', 1], ['bold', '\\mathbf{#1}', 1], ['emph', '\\textit{#1}', 1], ['textmd', '\\text{#1}', 1],
    ['raisebox', '\\raise{#1}{\\hbox{#2}}', 2], ['sout', '\\enclose{horizontalstrike}{#1}', 1],
    ['phase', '\\enclose{phasorangle}{#1}', 1], ['angl', '\\enclose{actuarial}{#1}', 1], ['angln', '\\angl{n}'],
    ['textcircled', '\\enclose{circle}{\\kern1mu #1\\kern1mu}', 1], ['underbar', '\\underline{#1}', 1],
    ['KaTeX', 'K\\kern-.17em\\raise.21em{\\scriptstyle A}\\kern-.15em\\TeX'],
    // Links and HTML attributes: a formula is drawn as a picture, so only the content stays.
    ['href', '#2', 2], ['url', '\\texttt{#1}', 1], ['htmlClass', '#2', 2], ['htmlId', '#2', 2],
    ['htmlStyle', '#2', 2], ['htmlData', '#2', 2],
    ['xrightleftarrows', '\\mathrel{\\mathop{\\rightleftarrows}\\limits_{#1}^{#2}}', 2, ''],
    ['xrightequilibrium', '\\mathrel{\\mathop{\\rightleftharpoons}\\limits_{#1}^{#2}}', 2, ''],
    ['xleftequilibrium', '\\mathrel{\\mathop{\\leftrightharpoons}\\limits_{#1}^{#2}}', 2, ''],
];

// KaTeX's colour commands (the Khan Academy palette).
const COLOURS = {
    blue: '6495ed', orange: 'ffa500', pink: 'ff00af', red: 'df0030', green: '28ae7b', gray: 'gray', purple: '9d38bd',
    blueA: 'ccfaff', blueB: '80f6ff', blueC: '63d9ea', blueD: '11accd', blueE: '0c7f99', tealA: '94fff5',
    tealB: '26edd5', tealC: '01d1c1', tealD: '01a995', tealE: '208170', greenA: 'b6ffb0', greenB: '8af281',
    greenC: '74cf70', greenD: '1fab54', greenE: '0d923f', goldA: 'ffd0a9', goldB: 'ffbb71', goldC: 'ff9c39',
    goldD: 'e07d10', goldE: 'a75a05', redA: 'fca9a9', redB: 'ff8482', redC: 'f9685d', redD: 'e84d39',
    redE: 'bc2612', maroonA: 'ffbde0', maroonB: 'ff92c6', maroonC: 'ed5fa6', maroonD: 'ca337c', maroonE: '9e034e',
    purpleA: 'ddd7ff', purpleB: 'c6b9fc', purpleC: 'aa87ff', purpleD: '7854ab', purpleE: '543b78', mintA: 'f5f9e8',
    mintB: 'edf2df', mintC: 'e0e5cc', grayA: 'f6f7f7', grayB: 'f0f1f2', grayC: 'e3e5e6', grayD: 'd6d8da',
    grayE: 'babec2', grayF: '888d93', grayG: '626569', grayH: '3b3e40', grayI: '21242c', kaBlue: '314453',
    kaGreen: '71b307',
};

const commands = {};
for (const [name, body, args, optional] of MACROS) {
    commands[name] = optional === undefined ? ['Macro', body, args || 0] : ['Macro', body, args, optional];
}
for (const [name, hex] of Object.entries(COLOURS)) {
    const colour = /^[0-9a-f]{6}$/.test(hex) ? `[RGB]{${[0, 2, 4].map((k) => parseInt(hex.substr(k, 2), 16))}}` : `{${hex}}`;
    commands[name] = ['Macro', `\\textcolor${colour}{#1}`, 1];
}
Object.assign(commands, {
    // Text accents, written in math.
    "'": ['Accent', '00B4'], '`': ['Accent', '0060'], '^': ['Accent', '02C6'], '"': ['Accent', '00A8'],
    '~': ['Accent', '02DC'], '=': ['Accent', '00AF'], '.': ['Accent', '02D9'], u: ['Accent', '02D8'],
    v: ['Accent', '02C7'], H: ['Accent', '02DD'], r: ['Accent', '02DA'], c: ['Mark', '00B8', 'under'],
    widecheck: ['Accent', '02C7', true],
    overgroup: ['Mark', '23E0', 'over'], undergroup: ['Mark', '23E1', 'under'],
    Overrightarrow: ['Mark', '21D2', 'over'], overleftharpoon: ['Mark', '21BC', 'over'],
    overrightharpoon: ['Mark', '21C0', 'over'], utilde: ['Mark', '007E', 'under'],
    overlinesegment: ['Mark', '00AF', 'over'], underlinesegment: ['Mark', '00AF', 'under'],
    footnotesize: ['SetSize', 0.8], sixptsize: ['SetSize', 0.6],
    char: 'Char',
});
new CommandMap('katex-compat-macros', commands, Methods);

new CharacterMap('katex-compat-ord', ParseMethods.mathchar7, {
    copyright: '\u00A9', textcopyright: '\u00A9', textregistered: '\u00AE', pounds: '\u00A3',
    mathsterling: '\u00A3', P: '\u00B6', lq: '\u2018', rq: '\u2019', aa: '\u00E5', AA: '\u00C5', th: '\u00FE',
});
new CharacterMap('katex-compat-rel', ParseMethods.mathchar0mo, {
    mapsfrom: '\u21A4', origof: '\u22B6', imageof: '\u22B7',
    minuso: ['\u29B5', {texClass: TEXCLASS.BIN}],
    oiint: ['\u222F', {texClass: TEXCLASS.OP}], oiiint: ['\u2230', {texClass: TEXCLASS.OP}],
});
new DelimiterMap('katex-compat-delimiters', ParseMethods.delimiter, {
    '\\lang': '\u27E8', '\\rang': '\u27E9', '\\lBrace': '\u2983', '\\rBrace': '\u2984',
    '\\llbracket': '\u27E6', '\\rrbracket': '\u27E7',
});
// An array whose cells are in display style.
new EnvironmentMap('katex-compat-environments', ParseMethods.environment, {
    darray: ['Array', null, null, null, null, null, 'D'],
}, Methods);

export const KatexCompatConfiguration = Configuration.create('katexcompat', {
    handler: {
        macro: ['katex-compat-macros', 'katex-compat-ord', 'katex-compat-rel', 'katex-compat-delimiters'],
        delimiter: ['katex-compat-delimiters'],
        environment: ['katex-compat-environments'],
    },
});
