// Assembles the files that `wendro --web` copies into an experiment folder:
//
//   node tools/assemble.mjs OUTPUT
//
// writes into OUTPUT (made if missing, its old files replaced):
//   wendro-web.js   src/main.js and the modules it imports, as one classic
//                   script: a page opened from file:// may not load modules
//   index.html, timeline.js, wendro.css   from src/, as they are
//   jspsych/        jsPsych's script and style sheet and the plugins a
//                   researcher may add (consent, questionnaire), from
//                   node_modules/ as npm ci installed them
//   LICENSES.txt    the licences of jsPsych and of what its script bundles
//   files.txt       every file above, one a line, the list the export copies
//
// The bundle gives each module a function scope of its own; an import line
// `import { a, b } from './x.js';` becomes `const { a, b } = module_x;` and
// the module returns what it exports. Only that form of import and
// `export function|class|const|let NAME` are taken; anything else is refused.
import { mkdirSync, readFileSync, writeFileSync, copyFileSync } from 'node:fs';
import { dirname, join, basename } from 'node:path';
import { fileURLToPath } from 'node:url';

const webFolder = join(dirname(fileURLToPath(import.meta.url)), '..');
const source = join(webFolder, 'src');
const modules = join(webFolder, 'node_modules');

export function bundle(entry, readModule) {
  const order = [];
  const seen = new Set();
  const visit = (name) => {
    if (seen.has(name)) return;
    seen.add(name);
    const text = readModule(name);
    const imports = [];
    const exported = [];
    const body = text.split('\n').map((line, index) => {
      const where = `${name}:${index + 1}`;
      if (/^\s*import\b/.test(line)) {
        const match = /^import \{([\w\s,]+)\} from '\.\/([\w-]+\.js)';\s*$/.exec(line);
        if (!match) throw new Error(`${where}: an import is one line, import { names } from './module.js';`);
        imports.push(match[2]);
        return `const {${match[1]}} = ${variableOf(match[2])};`;
      }
      if (/^\s*export\b/.test(line)) {
        const match = /^export ((?:async )?function\*? |class |const |let )(\w+)/.exec(line);
        if (!match) throw new Error(`${where}: only export function|class|const|let NAME is taken`);
        exported.push(match[2]);
        return line.slice('export '.length);
      }
      return line;
    });
    for (const imported of imports) visit(imported);
    order.push({ name, body, exported });
  };
  visit(entry);
  const parts = order.map(
    ({ name, body, exported }) =>
      `// ${name}\nconst ${variableOf(name)} = (function () {\n${body.join('\n')}\nreturn { ${exported.join(', ')} };\n})();\n`,
  );
  return `// The browser session of the paired-comparison kit: its modules in one script.\n(function () {\n'use strict';\n${parts.join('\n')}})();\n`;
}

function variableOf(moduleName) {
  return `module_${moduleName.replace(/\.js$/, '').replace(/-/g, '_')}`;
}

// The licence text at the head of a file: its first block comment.
function headComment(path) {
  const text = readFileSync(path, 'utf8');
  const match = /\/\*([\s\S]*?)\*\//.exec(text);
  if (!match) throw new Error(`no licence comment in ${path}`);
  return match[1].trim();
}

function main(output) {
  mkdirSync(join(output, 'jspsych'), { recursive: true });
  const files = [];
  const write = (name, content) => {
    writeFileSync(join(output, name), content);
    files.push(name);
  };
  const copy = (from, name) => {
    copyFileSync(from, join(output, name));
    files.push(name);
  };

  write('wendro-web.js', bundle('main.js', (name) => readFileSync(join(source, name), 'utf8')));
  for (const name of ['index.html', 'timeline.js', 'wendro.css']) copy(join(source, name), name);

  copy(join(modules, 'jspsych/dist/index.browser.min.js'), 'jspsych/jspsych.js');
  copy(join(modules, 'jspsych/css/jspsych.css'), 'jspsych/jspsych.css');
  const plugins = ['plugin-html-button-response', 'plugin-survey-text', 'plugin-survey-multi-choice'];
  for (const plugin of plugins) copy(join(modules, '@jspsych', plugin, 'dist/index.browser.min.js'), `jspsych/${plugin}.js`);

  const version = (name) => JSON.parse(readFileSync(join(modules, name, 'package.json'), 'utf8')).version;
  const rule = '-'.repeat(72);
  const licences = [
    `jsPsych ${version('jspsych')} (jspsych/jspsych.js, jspsych/jspsych.css) and its plugins ` +
      plugins.map((p) => `@jspsych/${p} ${version(`@jspsych/${p}`)}`).join(', ') + ` (jspsych/plugin-*.js):\n\n` +
      readFileSync(join(webFolder, 'licenses/jspsych.txt'), 'utf8').trim(),
    `auto-bind ${version('auto-bind')}, bundled in jspsych/jspsych.js:\n\n` + readFileSync(join(modules, 'auto-bind/license'), 'utf8').trim(),
    `random-words ${version('random-words')}, bundled in jspsych/jspsych.js:\n\n` + readFileSync(join(modules, 'random-words/LICENSE'), 'utf8').trim(),
    `seedrandom ${version('seedrandom')}, bundled in jspsych/jspsych.js:\n\n` + headComment(join(modules, 'seedrandom/seedrandom.js')),
  ];
  write('LICENSES.txt', licences.join(`\n\n${rule}\n\n`) + '\n');
  writeFileSync(join(output, 'files.txt'), files.join('\n') + '\n');
}

if (process.argv[1] && basename(process.argv[1]) === 'assemble.mjs') {
  if (process.argv.length !== 3) {
    console.error('usage: node tools/assemble.mjs OUTPUT');
    process.exit(2);
  }
  main(process.argv[2]);
}
