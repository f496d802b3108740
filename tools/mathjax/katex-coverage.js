#!/usr/bin/env node
// How much of the TeX that KaTeX accepts our MathJax bundle typesets without an error.
//
//   node katex-coverage.js --modules DIR --bundle mathjax-bundle.js [--list] [--failures]
//
// DIR is the node_modules folder of this package (the build installs it): the command list is
// taken from the sources of the katex package there, i.e. every control sequence its parser
// defines (functions, environments, macros, symbols), without the internal names that
// contain "@". Each command gets a short sample; the first candidate that KaTeX itself
// renders without error is used, so that a failure below is always ours. The sample is then
// typeset by the bundle exactly as the program calls it. A result counts as an error when the
// bundle reports one, when the output holds an error node, or when a command comes out as
// literal text (MathJax prints unknown commands inside \text{} as they are written).
//
// Prints "N of M typeset without error"; --failures lists the failing samples with MathJax's
// message, --list every sample.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

function arg(name, fallback) {
    const i = process.argv.indexOf(name);
    return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}
const modules = path.resolve(arg('--modules', path.join(__dirname, 'node_modules')));
const bundlePath = arg('--bundle', null);
if (!bundlePath) {
    console.error('katex-coverage: --bundle mathjax-bundle.js is required');
    process.exit(2);
}

// --- KaTeX's own registries, straight from its sources ------------------------------------
function katexRegistries() {
    const esbuild = require(path.join(modules, 'esbuild'));
    const src = path.join(modules, 'katex', 'src');
    const q = (f) => JSON.stringify(path.join(src, f));
    const contents = `
        import {_functions} from ${q('defineFunction')};
        import {_environments} from ${q('defineEnvironment')};
        import {_macros} from ${q('defineMacro')};
        import ${q('functions')};
        import ${q('environments')};
        import ${q('macros')};
        import symbols from ${q('symbols')};
        export {_functions as functions, _environments as environments, _macros as macros, symbols};`;
    const out = esbuild.buildSync({
        stdin: {contents, resolveDir: src, loader: 'ts'},
        bundle: true, format: 'cjs', platform: 'node', write: false, logLevel: 'error',
    });
    const module = {exports: {}};
    new Function('module', 'exports', 'require', out.outputFiles[0].text)(module, module.exports, require);
    return module.exports;
}

// --- candidate samples ---------------------------------------------------------------------
const ARG_BY_TYPE = {color: '{red}', size: '{1em}', url: '{https://example.com/}', raw: '{a}', text: '{a}',
                     hbox: '{a}', math: '{a}', original: '{a}', primitive: '{a}'};

function specSample(name, spec) {
    if (spec.infix) return `{a ${name} b}`;
    let s = name;
    const types = spec.argTypes || [];
    const optional = spec.numOptionalArgs || 0;
    for (let i = 0; i < spec.numArgs; ++i) s += ARG_BY_TYPE[types[optional + i]] || '{a}';
    return s;
}

// Commands whose use no generic pattern covers.
const SAMPLES = {
    '\\def': '\\def\\foo#1{#1}\\foo{a}', '\\gdef': '\\gdef\\foo{a}\\foo', '\\edef': '\\edef\\foo{a}\\foo',
    '\\xdef': '\\xdef\\foo{a}\\foo', '\\global': '\\global\\def\\foo{a}\\foo',
    '\\long': '\\long\\def\\foo{a}\\foo', '\\let': '\\let\\foo=a \\foo', '\\futurelet': '\\futurelet\\foo a b',
    '\\newcommand': '\\newcommand{\\foo}[1]{#1}\\foo{a}', '\\renewcommand': '\\renewcommand{\\alpha}{a}\\alpha',
    '\\providecommand': '\\providecommand{\\foo}{a}\\foo', '\\expandafter': '\\expandafter\\frac\\expandafter{a}{b}',
    '\\noexpand': '\\noexpand\\alpha', '\\char': '\\char"41', '\\verb': '\\verb|a_b|',
    '\\left': '\\left( a \\right)', '\\right': '\\left( a \\right)', '\\middle': '\\left( a \\middle| b \\right)',
    '\\bgroup': '\\bgroup a \\egroup', '\\egroup': '\\bgroup a \\egroup', '\\(': '\\text{a \\(b\\)}',
    '\\)': '\\text{a \\(b\\)}', '\\]': '\\text{a \\[b\\]}', '\\htmlData': '\\htmlData{foo=a}{b}',
    '\\tmspace': 'a\\tmspace+{3mu}{.1667em}b', '\\genfrac': '\\genfrac(){0pt}{0}{a}{b}',
    '\\show': '\\show\\alpha', '\\message': '\\message{a}', '\\errmessage': '\\errmessage{a}',
    '\\begin{subarray}': '\\sum_{\\begin{subarray}{c} a \\\\ b \\end{subarray}} x',
    '\\begin{CD}': '\\begin{CD} A @>a>> B \\\\ @VbVV @AAcA \\\\ C @= D \\end{CD}',
};

function candidates(name, spec) {
    const list = [];
    if (SAMPLES[name]) list.push(SAMPLES[name]);
    if (spec) list.push(specSample(name, spec));
    list.push(name, `${name}{a}`, `${name}{a}{b}`, `${name}{a}{b}{c}`, `a ${name} b`, `{a ${name} b}`,
              `${name} a`, `${name}{1em}`, `${name} 1em`, `${name}{red}{a}`, `${name}{a}{red}`,
              `\\sum${name}_a^b`, `\\int${name}_a^b`, `\\left(${name}\\right)`, `\\left${name} a \\right.`,
              `\\left. a \\right${name}`, `\\left( a \\middle${name} b \\right)`,
              `${name}{1em}{2em}`, `${name}{1em}{a}`, `${name}[1em]{a}`, `${name}[a]{b}`,
              `\\begin{array}{c} a ${name} b \\end{array}`, `\\begin{array}{c} ${name} a \\\\ b \\end{array}`,
              `\\text{${name}}`, `\\text{${name}{a}}`, `\\text{${name} a}`, `\\text{a ${name} b}`);
    return list;
}

function envCandidates(env, spec) {
    const body = 'a & b \\\\ c & d';
    const list = [];
    if (SAMPLES[`\\begin{${env}}`]) list.push(SAMPLES[`\\begin{${env}}`]);
    const args = (spec.argTypes || []).length ? '' : '{cc}'.repeat(spec.numArgs);
    list.push(`\\begin{${env}}${args}${body}\\end{${env}}`, `\\begin{${env}}${body}\\end{${env}}`,
              `\\begin{${env}}a\\end{${env}}`, `\\begin{${env}}{cc}${body}\\end{${env}}`,
              `\\begin{${env}}{2}${body}\\end{${env}}`, `\\begin{${env}}[t]${body}\\end{${env}}`,
              `\\begin{${env}}[c]{cc}${body}\\end{${env}}`,
              `\\begin{${env}} a @>b>> c \\\\ @VVV @AAA \\\\ d @<<< e \\end{${env}}`,
              `\\begin{${env}} a \\\\ b \\end{${env}}`);
    return list;
}

function main() {
    const katex = require(path.join(modules, 'katex'));
    const reg = katexRegistries();
    // \begin and \end are counted once per environment below.
    const isCommand = (n) => n.startsWith('\\') && n.length > 1 && !n.includes('@') && n !== '\\begin' &&
                             n !== '\\end';
    const names = new Map(); // name -> spec (or null)
    for (const n of Object.keys(reg.functions)) if (isCommand(n)) names.set(n, reg.functions[n]);
    for (const n of Object.keys(reg.macros)) if (isCommand(n) && !names.has(n)) names.set(n, null);
    for (const mode of ['math', 'text'])
        for (const n of Object.keys(reg.symbols[mode])) if (isCommand(n) && !names.has(n)) names.set(n, null);

    // \show, \message and \errmessage print to the console; the report stays readable without them.
    const katexOk = (tex) => {
        const saved = {log: console.log, warn: console.warn, error: console.error};
        Object.assign(console, {log() {}, warn() {}, error() {}});
        try {
            katex.renderToString(tex, {displayMode: true, throwOnError: true, trust: true, strict: 'ignore'});
            return true;
        } catch (e) {
            return false;
        } finally {
            Object.assign(console, saved);
        }
    };
    const samples = [];
    const noSample = [];
    const pick = (label, list) => {
        const found = list.find(katexOk);
        if (found === undefined) noSample.push(label);
        else samples.push({name: label, tex: found});
    };
    for (const [n, spec] of [...names].sort((a, b) => a[0].localeCompare(b[0]))) pick(n, candidates(n, spec));
    for (const env of Object.keys(reg.environments).sort())
        pick(`\\begin{${env}}`, envCandidates(env, reg.environments[env]));

    // The bundle runs as in the program: one script that sets quorinTexToSvg on its global.
    const context = vm.createContext({console});
    vm.runInContext(fs.readFileSync(bundlePath, 'utf8'), context, {filename: bundlePath});
    const convert = context.quorinTexToSvg;
    const failures = [];
    for (const s of samples) {
        const out = convert(s.tex, true);
        let error = out.error;
        if (!error && /data-mml-node="merror"/.test(out.svg)) error = 'error node in the output';
        if (!error && /<text[^>]*>[^<]*\\/.test(out.svg)) error = 'command shown as literal text';
        s.error = error;
        if (error) failures.push(s);
    }
    if (process.argv.includes('--list'))
        for (const s of samples) console.log(`${s.error ? 'FAIL' : 'ok  '} ${s.name}\t${s.tex}`);
    else if (process.argv.includes('--failures'))
        for (const s of failures) console.log(`${s.name}\t${s.tex}\t${s.error}`);
    if (noSample.length)
        console.log(`(no sample that KaTeX accepts for ${noSample.length}: ${noSample.join(' ')})`);
    const version = require(path.join(modules, 'katex', 'package.json')).version;
    console.log(`${samples.length - failures.length} of ${samples.length} typeset without error ` +
                `(KaTeX ${version} command list, ${path.basename(bundlePath)})`);
}

main();
